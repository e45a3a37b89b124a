/*
 * Implements the icon store: it lists a set through the server's file service, maps icon names to
 * server paths, URLs and cache files, downloads icons into the local cache, and loads them as
 * bitmap-container items, SVG text, Lottie bytes or image-list pictures. A store made on the UI
 * thread is a background store. Its connecting, listing and fetching run on the icon thread
 * through a second txIcons held by a shared FetchSide. The results return through postToUi to
 * connected and iconFetched. Process-wide state, each part under its own mutex, keeps services and
 * hosts in back-off and shares listings for a lifetime.
 */
#include "xlib/ui/icons/txicons.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaObject>
#include <QMetaProperty>
#include <chrono>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/files/bounded_file.h"
#include "platform/rest/rest_error.h"
#include "platform/text/ascii_text.h"
#include "platform/text/no_destructor.h"
#include "xlib/core/file_replace.h"
#include "xlib/core/ui_handover.h"
#include "xlib/services/files/fs_text.h"
#include "xlib/services/files/fs_time.h"
#include "xlib/services/files/icon_url.h"
#include "xlib/settings/exe_folder.h"
#include "xlib/ui/controls/picture_bytes.h"
#include "xlib/ui/icons/builtin_icons.h"
#include "xlib/ui/icons/icon_paths.h"
#include "xlib/ui/icons/icon_thread.h"
#include "zorv/client/tlogtest.h"

using kq::log::zorvOf;

namespace fs = std::filesystem;
using kq::services::replaceAll;
using kq::text::lowerAscii;
using kq::text::replaceFirstNoCase;
using kq::ui::extensionOf;
using kq::ui::lastDashToDot;
using kq::ui::withoutSchemes;

// Process-wide switch that GetIcon reads alongside EnableDL: while it is true no store downloads,
// whatever its own setting.
bool xIconsDisableDL = false;

namespace {

// The server-side folder that holds the sets: RootDir appends the set with "\", and server file
// names are built under it.
constexpr const char* kServerIconsRoot = "d:\\libx\\icons";

// The parts joined with "/", empty parts left out.
std::string joinLocal(std::initializer_list<std::string> parts) {
    std::string path;
    for (const std::string& part : parts) {
        // Empty parts are skipped, so a missing host or set adds no separator: {"c", "", "d"}
        // gives "c/d".
        if (part.empty()) continue;
        path = path.empty() ? part : CombinePaths(path, part, "/");
    }
    return path;
}

// Throws unless every part of `relative` names a file or folder below the one it is joined to.
void checkStaysInside(const std::string& relative) {
    std::size_t start = 0;
    // Splits on "/" only; every caller has already turned "\" into "/". Example: "h/set/../x.svg"
    // throws at its third part.
    while (start <= relative.size()) {
        const auto end = relative.find('/', start);
        const std::string part =
            relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "." || part == "..") {
            throw std::runtime_error("the path " + relative + " leads out of the icon cache");
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// The back-off of later marks in words, for the log ("90 s").
std::string backOffText();
// What the file service sent, without the client's marks, the index and the local counterparts.
std::unique_ptr<kqzFileList> copyListing(const kqzFileList& from);

// What a listing is shared under: the service and the set's server folder, letter case ignored.
std::string listingKey(const std::string& serviceUri, const std::string& serverFolder) {
    // Lower-cased, so stores that differ only in letter case share one listing.
    return lowerAscii(serviceUri) + "\n" + lowerAscii(serverFolder);
}

// "Could not get icon": the name at error level, why at normal level.
void logCouldNotGet(tlogtest& log, const std::string& name, const char* why) {
    log.error("Could not get icon", name);
    log.Send("Could not get icon " + name, why, xNormal);
}

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    // The error_code form: a missing or unreadable path gives false, never an exception.
    return fs::is_regular_file(fs::path(path), ec);
}

}  // namespace

// ---- txIcon -----------------------------------------------------------------------------------

txIcon::txIcon() = default;
txIcon::~txIcon() = default;

bool txIcon::isSVG() const {
    // Judged by the listing record's server file name, so a record without a listing entry is
    // never SVG here.
    return qzFile && extensionOf(qzFile->FullFN) == ".svg";
}

bool txIcon::isLottie() const {
    return qzFile && extensionOf(qzFile->FullFN) == ".json";
}

std::string txIcon::AppName() const {
    return icons ? icons->urltoAppName(url) : std::string();
}

// ---- the fetch side of a background store -------------------------------------------------------

// What the fetch side's store takes from the UI's store before each job.
struct txIcons::FetchSetup {
    std::string uri;
    std::string localFolder;
    std::string rootPath;
    std::string rootURL;
    std::string rootHost;
    std::string caFile;
    // The set flag and the lookup switch travel with the paths, so the fetch side's makeIcon and
    // listings behave as the UI store's do.
    bool hasSet = false;
    bool autoCreateLookup = true;
};

// Shared by a background store and its jobs: the store may go while a job runs.
struct txIcons::FetchSide {
    std::atomic<bool> cancel{false};  // the UI's store is gone: transfers end, jobs do nothing
    txIcons* ui = nullptr;            // UI thread only; null once the store is gone
    bool used = false;                // UI thread only: a job was handed to the icon thread
    std::unique_ptr<txIcons> store;   // icon thread only: the store that asks the server
    std::uint64_t listingSent = 0;    // icon thread only: the store's listing the UI has

    txIcons& fetcher(const FetchSetup& setup) {
        // Made by the first job, through the constructor that shares the cancel flag. Every job
        // adopts the setup again, because the UI store's set or folder may have changed between
        // jobs.
        if (!store) store.reset(new txIcons(setup, &cancel));
        store->adopt(setup);
        return *store;
    }
};

// A connection's outcome: the error text (empty: connected) and the listing when it is new.
struct txIcons::Connected {
    std::string error;
    std::unique_ptr<kqzFileList> listing;
};

// A record's fetch: what the fetch side's record holds afterwards.
struct txIcons::Fetched {
    std::string key;
    bool failed = false;  // "Could not get icon", logged there
    bool didDownload = false;
    std::string fn;
    QByteArray text;  // DLTextMode's drawing
    std::optional<bool> dlskipped;
};

// ---- txIcons: construction and the set --------------------------------------------------------

txIcons::txIcons() : files_(std::make_unique<kqzFileList>()) {
    tlogtest& log = zorvOf(*this);
    const kq::services::IconServerSettings server = kq::services::iconServerSettings();
    configureTransfers(server.caFile);
    // Only a store made on the UI thread gets a fetch side. One made on any other thread,
    // including the fetch side's own store from the other constructor, works synchronously.
    if (const kq::core::UiHandover* ui = kq::core::uiHandover(); ui && ui->isUiThread()) {
        background_ = true;
        side_ = std::make_shared<FetchSide>();
        side_->ui = this;
    }

    // The cache lives in "xicons" beside the executable. If the folder cannot be made, the failure
    // is logged and the store goes on.
    localFolder = joinLocal({kq::settings::executableFolder().toStdString(), "xicons"});
    std::error_code ec;
    fs::create_directories(localFolder, ec);
    if (ec) {
        log.error("localFolder " + localFolder, ec.message());
    } else {
        log.Send("localFolder", localFolder, xNormal);
    }

    // The icon server's file service, kept for Load and SetRootPath; nothing is sent yet.
    const std::string uri = kq::services::iconServiceUri();
    if (!uri.empty()) {
        // noAutoInit is cleared at once, so later SetURI calls do connect.
        noAutoInit = true;
        SetURI(uri);
        noAutoInit = false;
    }
}

txIcons::txIcons(const FetchSetup& setup, const std::atomic<bool>* cancel)
    : files_(std::make_unique<kqzFileList>()) {
    configureTransfers(setup.caFile);
    // The listing client and the downloader both watch the FetchSide's cancel flag, so destroying
    // the UI store ends this store's transfers.
    Connection()->xdclient().settings().cancel = cancel;
    dl.hdown.cancel = cancel;
    adopt(setup);
}

txIcons::~txIcons() {
    // A synchronous store has no fetch side and nothing to hand over.
    if (!side_) return;
    // Its transfers end at once; its fetch side's store goes on the icon thread, after the job
    // under way (or with the last job that holds it, when the thread is stopped).
    side_->ui = nullptr;
    side_->cancel = true;
    // Only when a job was ever queued; otherwise the fetch side's store was never made.
    if (side_->used) kq::ui::runOnIconThread([side = side_] { side->store.reset(); });
}

void txIcons::configureTransfers(const std::string& caFile) {
    Connection()->xdclient().settings().tls.caFile = caFile;
    dl.hdown.tls.caFile = caFile;
    // These caps make an oversized icon or listing fail as TooLarge, which DownloadIcon and
    // GetList report in their own words.
    dl.hdown.maxBodyBytes = kMaxIconBytes;
    Connection()->xdclient().settings().maxReplyBytes = kMaxListingBytes;
    dl.hdown.timeouts = kq::http::kSmallFileTimeouts;
}

txIcons::FetchSetup txIcons::fetchSetup() {
    // A snapshot by value: a job sees the settings as they were when it was queued, while the UI
    // store may change or go.
    return {.uri = URI(),
            .localFolder = localFolder,
            .rootPath = rootPath_,
            .rootURL = rootURL_,
            .rootHost = rootHost_,
            .caFile = Connection()->xdclient().settings().tls.caFile,
            .hasSet = hasSet_,
            .autoCreateLookup = Options()->AutoCreateLookup};
}

void txIcons::adopt(const FetchSetup& setup) {
    localFolder = setup.localFolder;
    rootPath_ = setup.rootPath;
    rootURL_ = setup.rootURL;
    rootHost_ = setup.rootHost;
    hasSet_ = setup.hasSet;
    Options()->AutoCreateLookup = setup.autoCreateLookup;
}

// The bool is ignored. Every store made here builds a lookup for each listing it takes.
std::unique_ptr<txIcons> txIcons::create(bool) {
    auto icons = std::make_unique<txIcons>();
    icons->Options()->AutoCreateLookup = true;
    return icons;
}

std::unique_ptr<txIcons> txIcons::CreateAndLoadAll(const std::string& aURI,
                                                   const std::string& aRootPath) {
    auto icons = std::make_unique<txIcons>();
    // SetRootPath and then SetURI, each of which may connect. loadAllOnce fetches every icon after
    // the first listing and clears doLoadAll.
    icons->doLoadAll = true;
    icons->SetRootPath(aRootPath);
    icons->SetURI(aURI);
    return icons;
}

// The bool is ignored.
void txIcons::SetRoot(bool, const std::string& aRoot) {
    SetRootPath(aRoot);
}

void txIcons::SetRootPath(const std::string& aSet) {
    tlogtest& log = zorvOf(*this);
    // Cleared first, so a rejected set or host leaves no URL from an earlier set.
    rootURL_.clear();
    rootHost_.clear();
    if (const std::string problem = kq::ui::setNameProblem(aSet); !problem.empty()) {
        log.error("SetRootPath", aSet + ": " + problem);
        // A rejected set leaves the store without one: makeIcon and NametoURL then throw.
        rootPath_.clear();
        hasSet_ = false;
        return;
    }
    rootPath_ = aSet;
    hasSet_ = true;
    const std::string host = kq::services::iconServerHost();
    if (!host.empty()) {
        if (const std::string problem = kq::ui::hostProblem(host); !problem.empty()) {
            log.error("SetRootPath", "icon server " + host + ": " + problem);
        } else {
            rootURL_ = xpi(aSet);
            const std::string rest = withoutSchemes(rootURL_);
            rootHost_ = lowerAscii(rest.substr(0, rest.find('/')));
        }
    }
    log.Send("URI", URI(), xNormal);
    log.Send("RootPath", rootPath_, xNormal);
    log.Send("RootURL", rootURL_, xNormal);
    // Connects again only when a URI is already set, so the new set gets listed.
    if (!URI().empty()) SetURI(URI());
}

std::string txIcons::RootDir() const {
    // Example: set "xlib" gives the root + "\xlib"; without a set, the root alone.
    return rootPath_.empty() ? std::string(kServerIconsRoot)
                             : std::string(kServerIconsRoot) + "\\" + rootPath_;
}

void txIcons::Load(const std::string& aURI, const std::string& aRootPath, bool loadAll) {
    // Set before the connects, so whichever listing completes first can fetch every icon.
    doLoadAll = loadAll;
    SetRootPath(aRootPath);
    SetURI(aURI);
}

// ---- connection and listing -------------------------------------------------------------------

void txIcons::init() {
    if (background_) {
        // The fetch side connects and lists; the ready event comes with its answer.
        readyLater();
        // true: this connect's answer fires the ready event. GetList queues the same job with
        // false.
        queueConnect(true);
        return;
    }
    tlogtest& log = zorvOf(*this);
    const std::string uri = URI();
    if (const auto reason = kq::ui::iconServiceUnreachable(uri)) {
        // It could not be reached a moment ago: no second wait for it during the back-off.
        listedFrom_.clear();
        SetError(*reason);
        log.error("Icons cannot connect to server", *reason);
        return;
    }
    if (listingCurrent()) {
        // Load connects twice to the same place (SetRootPath, then SetURI): the second would
        // only wait for the same listing again.
        log.Send("listing current", uri + " " + RootDir(), xNormal);
        loadAllOnce();
        return;
    }
    listedFrom_.clear();
    // The base class connects, and its failure is read back through error() below.
    txFS::init();
    if (!error().empty()) {
        // Only a service that could not be reached is left alone for a while; one that
        // answered badly is asked again by the next store.
        if (const auto kind = initFailure(); kind && kq::ui::isHostFailure(*kind)) {
            kq::ui::markIconServiceUnreachable(uri, error());
        }
        log.error("Icons cannot connect to server", error());
        return;
    }
    GetList();
}

void txIcons::GetList() {
    if (background_) {
        queueConnect(false);
        return;
    }
    tlogtest& log = zorvOf(*this);
    const std::string uri = URI();
    const std::string folder = RootDir();
    try {
        AddClientInfo("xIcons - " + rootPath_);
        std::unique_ptr<kqzFileList> listing = kq::ui::sharedIconListing(uri, folder);
        if (listing) {
            // Another store listed the set a moment ago; the records are this client's now.
            mark(listing.get());
            if (Options()->AutoCreateLookup) listing->UpdateLookup();
            log.Send("listing shared", folder, xNormal);
        } else {
            listing = GetItems(folder, "*.*", true, true, true, false);
            // Only a listing fetched here is shared; one taken from the share is not shared again,
            // so its lifetime is not extended.
            if (listing) kq::ui::shareIconListing(uri, folder, *listing);
        }
        if (listing) {
            files_ = std::move(listing);
            // Counts the listings this store has taken. The fetch side compares the count with
            // listingSent, so it sends the UI only a listing the UI lacks.
            ++listingSerial_;
            // Each record already made is pointed at its entry in the new listing.
            relink();
            listedFrom_ = listingKey(uri, folder);
            listedAt_ = std::chrono::steady_clock::now();
        }
        // Runs even when no listing came, so doLoadAll is cleared either way.
        loadAllOnce();
    } catch (const kq::rest::RestError& e) {
        // Without a transport kind (a REST failure that is no transfer failure) the error is only
        // logged.
        const auto kind = e.transport();
        if (kind &&
            (kq::ui::isHostFailure(*kind) || *kind == kq::http::TransportFailure::Kind::TooLarge)) {
            // The host failed it (most often a time-out), or sent a listing larger than any
            // icon set has, and would cost every other store the same wait or the same
            // download: the service is left alone as one that could not be connected to, and
            // no ready event follows.
            kq::ui::markIconServiceUnreachable(uri, e.what());
            SetError(e.what());
            log.error("txIcons.getlist", std::string(e.what()) + "; " + uri +
                                             " is not asked again for " + backOffText());
        } else {
            log.error("txIcons.getlist", e.what());
        }
    } catch (const std::exception& e) {
        // Any other failure is only logged. files_ is replaced only on success, so the earlier
        // listing stays.
        log.error("txIcons.getlist", e.what());
    }
}

bool txIcons::listingCurrent() const {
    // Current only while Ready and free of errors, for the same service and folder (letter case
    // ignored), and within the lifetime since listing. With a 60 s lifetime and a listing at t=0,
    // a connect at t=30 s reuses it and one at t=61 s lists again.
    return Ready() && error().empty() && !listedFrom_.empty() &&
           listedFrom_ == listingKey(URI(), RootDir()) &&
           std::chrono::steady_clock::now() < listedAt_ + kq::ui::iconListingLifetime();
}

void txIcons::loadAllOnce() {
    // Cleared afterwards, so a Load fetches everything once, however many connects follow.
    if (doLoadAll) GetAllIcons();
    doLoadAll = false;
}

void txIcons::relink() {
    for (auto& [name, icon] : icons_) icon->qzFile = files_->lookup(icon->ServerFN);
}

void txIcons::queueConnect(bool ready) {
    // Tells the destructor that a fetch-side store may exist and must be freed on the icon thread.
    side_->used = true;
    // Counts queued jobs whose answer has not come back; connected and iconFetched lower it.
    ++pending_;
    const bool queued = kq::ui::runOnIconThread([side = side_, setup = fetchSetup(), ready] {
        // A store destroyed after queueing makes the job do nothing.
        if (side->cancel) return;
        txIcons& fetcher = side->fetcher(setup);
        // Connects and lists as a synchronous store does, logging as it goes.
        fetcher.SetURI(setup.uri);
        auto result = std::make_shared<Connected>();
        result->error = fetcher.error();
        // Only a listing the UI has not had is copied across. An unchanged one, as on a Load's
        // second connect, sends none, and the UI keeps its own.
        if (result->error.empty() && fetcher.listingSerial_ != side->listingSent) {
            result->listing = copyListing(*fetcher.files_);
            side->listingSent = fetcher.listingSerial_;
        }
        // side->ui is null once the store is gone, so a late answer is dropped.
        kq::core::postToUi([side, result, ready] {
            if (side->ui) side->ui->connected(*result, ready);
        });
    });
    // The thread refused the job because it is stopped: the count is undone and the refusal
    // becomes the store's error.
    if (!queued) {
        --pending_;
        txDataService::SetError("the program is stopping");
        zorvOf(*this).error("Icons cannot connect to server", error());
    }
}

void txIcons::connected(Connected& result, bool ready) {
    // Lowered first, so the count stays right when the answer is an error.
    --pending_;
    // The fetch side logged the outcome and told the server registry.
    txDataService::SetError(result.error);
    if (!result.error.empty()) return;
    if (result.listing) {
        mark(result.listing.get());
        if (Options()->AutoCreateLookup) result.listing->UpdateLookup();
        files_ = std::move(result.listing);
        ++listingSerial_;
        relink();
    }
    // A GetList answer (ready false) brings only the listing; the full fetch and the ready event
    // come with the connect answer.
    if (!ready) return;
    loadAllOnce();
    fireReady();
}

// ---- icons --------------------------------------------------------------------------------------

txIcon* txIcons::GetIcon(const std::string& aName, const TBitmapLoadedProc& aLoaded) {
    tlogtest& log = zorvOf(*this);
    log.Send("GetIcon", aName, xNormal);
    const std::string n = lowerAscii(aName);
    // A record, once made, is returned on every later call, even while its fetch is under way or
    // after its first fetch threw.
    if (const auto found = icons_.find(n); found != icons_.end()) return found->second.get();
    try {
        txIcon& icon = makeIcon(n);
        // Both switches must allow it.
        const bool download = EnableDL && !xIconsDisableDL;
        if (!background_) {
            fetchSteps(icon, download);
            loadSteps(icon, aLoaded, true);
            return &icon;
        }
        // Decided now and carried by value; a download also needs a server.
        const FetchWish wish{.download = download && hasServer(),
                             .viaFS = useFS,
                             .text = DLTextMode && icon.isSVG()};
        // When neither a download nor text is wanted, nothing is queued, and the record is loaded
        // from what is on disk.
        if (wish.download || wish.text) queueFetch(icon, wish);
        // The cached file (or the built-in drawing) until the download is in; a picture for
        // the image list waits for the file.
        loadSteps(icon, aLoaded, !wish.download || isRegularFile(icon.fn));
        return &icon;
    } catch (const std::exception& e) {
        // Logged under the lower-case key; the caller gets null.
        logCouldNotGet(log, n, e.what());
        return nullptr;
    }
}

txIcon& txIcons::makeIcon(const std::string& n) {
    // Checked before any path is built from the name, so no record exists for a name that could
    // lead out of the cache.
    if (const std::string problem = kq::ui::iconNameProblem(n); !problem.empty()) {
        throw std::runtime_error(problem);
    }
    if (!hasSet_) throw std::runtime_error("the store has no icon set");
    // Past kMaxIcons records, each new name throws and GetIcon answers null.
    if (icons_.size() >= kMaxIcons) {
        throw std::runtime_error("the store holds its limit of " + std::to_string(kMaxIcons) +
                                 " icons");
    }
    auto made = std::make_unique<txIcon>();
    made->key = n;
    // Without a server the URL stays empty.
    made->url = hasServer() ? NametoURL(n) : std::string();
    made->icons = this;
    // Example with host "h", set "xlib" and name "a-b-png": the name becomes "a/b.png", and fn
    // becomes localFolder/h/xlib/a/b.png.
    made->fn = URLtoFN(n);
    // In that example, cutting localFolder leaves "/h/xlib/a/b.png", so the name is
    // "-h-xlib-a-b-png".
    made->name = fntobn(made->fn, false);
    // For "a-b-png" this gives RootDir + "\a\b.png".
    made->ServerFN = URLtoServerFN(n);
    made->qzFile = files_->lookup(made->ServerFN);
    txIcon& icon = *made;
    icons_.emplace(n, std::move(made));
    return icon;
}

void txIcons::fetchSteps(txIcon& icon, bool download) {
    // DLTextMode takes the SVG text straight through the listing record. isSVG implies that record
    // exists.
    if (DLTextMode && icon.isSVG()) {
        tlogtest& log = zorvOf(*this);
        log.Send("DLTextMode", icon.name, xNormal);
        const std::string text = DownloadText(*icon.qzFile);
        const QByteArray svg = QByteArray::fromStdString(text);
        // Text over kMaxIconBytes, or text that fails the SVG check, is logged and dropped;
        // icon.SVG keeps what it had.
        const std::string problem =
            text.size() > kMaxIconBytes
                ? "is larger than " + std::to_string(kMaxIconBytes) + " bytes"
                : kq::ui::svgProblem(svg);
        if (problem.empty()) {
            icon.SVG = svg;
        } else {
            log.error("DLTextMode", icon.ServerFN + " " + problem);
        }
    }
    if (download) DoDownload(icon);
}

void txIcons::loadSteps(txIcon& icon, const TBitmapLoadedProc& aLoaded, bool imgList) {
    // The order is Lottie, bitmap container, SVG, then image list. A Lottie record skips the
    // container and SVG steps.
    if (EnableLottie) doLottie(icon);
    if (EnableBC && !icon.isLottie()) doBC(icon, aLoaded);
    if (EnableSVG && !icon.isLottie()) doSVG(icon);
    // imgList < 0 means the picture is not in the list yet, so a record is added once. A false
    // imgList, used while a background download is pending, puts it off.
    if (EnableFMXImgList && imgList && icon.imgList < 0) doImgList(icon);
}

void txIcons::queueFetch(txIcon& icon, FetchWish wish) {
    // Where the download goes: the cached file from an earlier run shows meanwhile.
    if (wish.download) icon.fn = URLtoFN(icon.url);
    side_->used = true;
    ++pending_;
    const bool queued =
        kq::ui::runOnIconThread([side = side_, setup = fetchSetup(), key = icon.key, wish] {
            if (side->cancel) return;
            // The fetch side runs the same fetchSteps a synchronous store runs, on its own record
            // for the key.
            auto result = std::make_shared<Fetched>(side->fetcher(setup).fetchIcon(key, wish));
            kq::core::postToUi([side, result] {
                if (side->ui) side->ui->iconFetched(*result);
            });
        });
    // Refused because the icon thread is stopped: the count is undone, and the record shows
    // whatever the cache holds.
    if (!queued) {
        --pending_;
        zorvOf(*this).Send("DownloadIcon not tried: the program is stopping", icon.url, xNormal);
    }
}

txIcons::Fetched txIcons::fetchIcon(const std::string& key, FetchWish wish) {
    Fetched result;
    result.key = key;
    try {
        const auto found = icons_.find(key);
        // The fetch side makes its own record the first time it sees a key.
        txIcon& icon = found != icons_.end() ? *found->second : makeIcon(key);
        // The wish sets the fetch-side store's switches for each job; they stay until the next job
        // sets them.
        EnableDL = wish.download;
        useFS = wish.viaFS;
        DLTextMode = wish.text;
        fetchSteps(icon, wish.download);
        result.didDownload = icon.DidDownload;
        result.fn = icon.fn;
        if (wish.text) result.text = icon.SVG;
        // dlskipped is passed back only when a listing record carries it.
        if (icon.qzFile) result.dlskipped = icon.qzFile->dlskipped;
    } catch (const std::exception& e) {
        logCouldNotGet(zorvOf(*this), key, e.what());
        result.failed = true;
    }
    return result;
}

void txIcons::iconFetched(const Fetched& result) {
    --pending_;
    const auto found = icons_.find(result.key);
    // A failed fetch, or a key with no record here, leaves the UI's record untouched and calls no
    // onIconArrived.
    if (result.failed || found == icons_.end()) return;
    txIcon& icon = *found->second;
    icon.DidDownload = result.didDownload;
    icon.fn = result.fn;
    if (icon.qzFile && result.dlskipped) icon.qzFile->dlskipped = *result.dlskipped;
    // Drawn again from what came: the text, or the cached file as it is now.
    icon.SVG = result.text;
    // Cleared so doSVG reads the file again; if there is no text and no usable file, doSVG sets
    // the built-in drawing again.
    icon.BuiltIn = false;
    try {
        // Loaded with the image list allowed, since the download has come by now.
        loadSteps(icon, {}, true);
    } catch (const std::exception& e) {
        logCouldNotGet(zorvOf(*this), icon.key, e.what());
    }
    // When set, the callback gets the record after it has been loaded again.
    if (onIconArrived) onIconArrived(icon);
}

bool txIcons::GotIcon(const std::string& aName) const {
    // Only whether a record exists; this never fetches.
    return icons_.count(lowerAscii(aName)) != 0;
}

int txIcons::GetAllIcons(const std::string& aExt) {
    const std::string wanted = lowerAscii(aExt);
    // Collected first: GetIcon may not touch the listing, but a callback might.
    std::vector<std::string> names;
    for (kqzFile* file : *files_->files()) {
        if (!file || file->IsDir) continue;
        const std::string e = extensionOf(file->FullFN);
        // An empty extension takes .png and .svg. A given one is compared lower-case with its dot,
        // e.g. ".svg".
        const bool match = wanted.empty() ? (e == ".png" || e == ".svg") : e == wanted;
        // Example: RootDir + "\a\b.png" gives "a-b-png".
        if (match) names.push_back(ServerFNtoName(file->FullFN));
    }
    int count = 0;
    for (const std::string& name : names) {
        // Counts every record GetIcon answered, including ones that already existed.
        if (GetIcon(name)) ++count;
    }
    return count;
}

// ---- name and path rules ----------------------------------------------------------------------

std::string txIcons::NametoURL(const std::string& n) const {
    if (!hasSet_) throw std::runtime_error("the store has no icon set");
    if (rootURL_.empty()) throw std::runtime_error("the store has no icon server");
    // Example: "a-b-png" becomes "a/b.png", added to rootURL_ with exactly one "/".
    const std::string path = replaceAll(lastDashToDot(n), '-', '/');
    return rootURL_.back() == '/' ? rootURL_ + path : rootURL_ + "/" + path;
}

std::string txIcons::URLtoFN(const std::string& aText) const {
    std::string relative;
    // A URL keeps its own path: the scheme and the first occurrence of the host are cut, and the
    // rest goes under the host's folder.
    if (isURL(aText)) {
        std::string rest = replaceAll(withoutSchemes(aText), '\\', '/');
        rest = replaceFirstNoCase(rest, rootHost_, "");
        relative = joinLocal({rootHost_, rest});
    } else {
        const std::string path = replaceAll(replaceAll(lastDashToDot(aText), '\\', '/'), '-', '/');
        relative = joinLocal({rootHost_, rootPath_, path});
    }
    // Checked once host, set and path are joined, before the cache folder goes in front.
    checkStaysInside(relative);
    return joinLocal({localFolder, relative});
}

std::string txIcons::URLtoServerFN(const std::string& n) const {
    std::string path = lastDashToDot(withoutSchemes(n));
    path = replaceAll(replaceAll(path, '/', '\\'), '-', '\\');
    return CombinePaths(RootDir(), path, "\\");
}

std::string txIcons::ServerFNtoName(const std::string& aServerFN) const {
    // A path outside RootDir keeps its root, with separators and dots made "-".
    const std::string rest = replaceFirstNoCase(aServerFN, RootDir() + "\\", "");
    return replaceAll(replaceAll(rest, '\\', '-'), '.', '-');
}

std::string txIcons::fntobn(const std::string& aFn, bool local) const {
    std::string text;
    // Local form: folder "c:/x/set" and file "a.png" give "set-a-png".
    if (local) {
        const auto slash = aFn.find_last_of("/\\");
        const std::string folder =
            slash == std::string::npos ? std::string() : aFn.substr(0, slash);
        const std::string file = slash == std::string::npos ? aFn : aFn.substr(slash + 1);
        text = GetFolderLastBit(folder) + "-" + file;
    } else {
        // Otherwise the first occurrence of localFolder is cut and the rest made into a name.
        text = replaceFirstNoCase(aFn, localFolder, "");
    }
    return replaceAll(replaceAll(replaceAll(text, '/', '-'), '\\', '-'), '.', '-');
}

std::string txIcons::Nametobn(const std::string& aText) {
    return replaceAll(replaceAll(withoutSchemes(aText), '/', '-'), '.', '-');
}

std::string txIcons::urltoAppName(const std::string& aURL) const {
    std::string text =
        replaceAll(replaceAll(replaceFirstNoCase(aURL, rootURL_, ""), '/', '-'), '.', '-');
    // Drops the "-" left by the "/" after rootURL_: rootURL_ + "/a/b.png" gives "a-b-png".
    if (!text.empty() && text.front() == '-') text.erase(0, 1);
    return text;
}

bool txIcons::isURL(const std::string& aText) {
    const std::string lower = lowerAscii(aText);
    // Anywhere in the text, letter case ignored.
    return lower.find("http://") != std::string::npos ||
           lower.find("https://") != std::string::npos;
}

std::string txIcons::ext(const std::string& aPath) {
    return extensionOf(aPath);
}

bool txIcons::isBitmap(const std::string& aPath) {
    const std::string e = extensionOf(aPath);
    return e == ".bmp" || e == ".png" || e == ".jpg";
}

int txIcons::PosLast(const std::string& aText, const std::string& part) {
    if (part.empty()) return 0;
    const auto at = aText.rfind(part);
    // 1-based: 0 means not found, or an empty part. "-" in "a-b-c" gives 4.
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

std::string txIcons::delR(const std::string& aPath) {
    // Removes only one trailing separator.
    if (!aPath.empty() && (aPath.back() == '\\' || aPath.back() == '/')) {
        return aPath.substr(0, aPath.size() - 1);
    }
    return aPath;
}

std::string txIcons::GetFolderLastBit(const std::string& aFolder) {
    const std::string folder = delR(aFolder);
    const auto at = folder.find_last_of("/\\");
    return at == std::string::npos ? aFolder : folder.substr(at + 1);
}

// ---- loading steps ------------------------------------------------------------------------------

void txIcons::DoDownload(txIcon& icon) {
    // Does nothing once downloaded, with downloads off, or without a server.
    if (icon.DidDownload || !EnableDL || !hasServer()) return;
    // A background store never downloads on the UI thread; it queues a fetch instead.
    if (background_) {
        try {
            queueFetch(icon, {.download = true, .viaFS = useFS});
        } catch (const std::exception& e) {
            zorvOf(*this).error("DownloadIcon Exception", e.what());
        }
        return;
    }
    if (useFS) {
        DownloadIconFS(icon);
    } else {
        DownloadIcon(icon);
    }
}

bool txIcons::cacheIsCurrent(const txIcon& icon) const {
    if (!isRegularFile(icon.fn)) return false;
    // Without a listing record nothing tells whether the server has a newer file: the cached
    // one serves.
    if (!icon.qzFile || icon.qzFile->IsDir) return true;
    std::error_code ec;
    const auto size = fs::file_size(fs::path(icon.fn), ec);
    // Current when the size equals the listing's and the write time, compared by dayMs, is no
    // earlier than the server's. keepDownload stamps the server's time, so a file it saved is
    // current on the next run.
    if (ec || size != static_cast<std::uintmax_t>(icon.qzFile->Size)) return false;
    const auto written = kq::services::fileWriteTime(fs::path(icon.fn));
    return written &&
           kq::services::dayMs(*written) >= kq::services::dayMs(icon.qzFile->svWriteTime);
}

void txIcons::DownloadIcon(txIcon& icon) {
    using Kind = kq::http::TransportFailure::Kind;
    tlogtest& log = zorvOf(*this);
    try {
        icon.fn = URLtoFN(icon.url);
        log.Send("DownloadIcon", icon.url, xNormal);
        const std::string url = isURL(icon.url) ? icon.url : bntoURL(icon.url);
        // Checked before the cache. DidDownload stays false, but loadSteps still uses any cached
        // file.
        if (kq::ui::iconHostUnreachable(rootHost_)) {
            icon.DidDownload = false;
            log.Send("DownloadIcon not tried: no answer lately from", rootHost_, xNormal);
            return;
        }
        // A current cached file counts as downloaded, and no request is made.
        if (cacheIsCurrent(icon)) {
            icon.DidDownload = true;
            log.Send("DownloadIcon cached", icon.fn, xNormal);
            return;
        }
        // curl refuses such an address with words of its own; this says which file it was.
        if (url.find(' ') != std::string::npos) {
            icon.DidDownload = false;
            log.error("DownloadIcon", url + " holds a blank, which no icon address may hold");
            return;
        }
        std::string body;
        const int status = dl.get(url, body);
        // Below 0 is a transport failure. Any HTTP status counts as downloaded, but only 200
        // writes the body, so a 404 keeps the cached file and sets DidDownload.
        if (status < 0) {
            icon.DidDownload = false;
            const Kind kind = dl.lastFailure().value_or(Kind::Other);
            if (kind == Kind::TooLarge) {
                log.error("DownloadIcon", url + " is larger than the " +
                                              std::to_string(dl.hdown.maxBodyBytes) +
                                              " bytes an icon may have");
            } else if (kq::ui::isHostFailure(kind)) {
                // The host, not this file: its other icons would cost the same wait.
                kq::ui::markIconHostUnreachable(rootHost_);
                log.error("DownloadIcon", dl.lasterror() + "; " + rootHost_ +
                                              " is not asked again for " + backOffText());
            } else {
                log.error("DownloadIcon", dl.lasterror());
            }
            return;
        }
        icon.DidDownload = true;
        if (status == 200) keepDownload(icon, body);
    } catch (const std::exception& e) {
        log.error("DownloadIcon Exception", e.what());
        icon.DidDownload = false;
    }
}

void txIcons::keepDownload(txIcon& icon, const std::string& body) {
    const QByteArray bytes = QByteArray::fromStdString(body);
    const std::string e = extensionOf(icon.fn);
    std::string problem;
    // Each body is checked against its extension: an invalid SVG, an undecodable bitmap or bad
    // JSON never reaches the cache. Other extensions are written unchecked.
    if (e == ".svg") {
        problem = kq::ui::svgProblem(bytes);
    } else if (isBitmap(icon.fn)) {
        kq::ui::decodeIconImage(bytes, problem);
    } else if (e == ".json") {
        QJsonParseError error{};
        QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError) problem = "is not JSON";
    }
    if (!problem.empty()) {
        zorvOf(*this).error("DownloadIcon", icon.url + " " + problem + "; the cached file stays");
        return;
    }
    const fs::path target(icon.fn);
    fs::create_directories(target.parent_path());
    // The body goes to a temporary file that becomes the cache file only at commit. Any step that
    // fails throws to DownloadIcon, which logs it and clears DidDownload.
    kq::core::TempFile temp(target);
    if (!temp.write(body)) throw std::runtime_error(temp.error());
    // The server's time: the next run finds the cached file current and asks for nothing.
    if (icon.qzFile && !temp.setWriteTime(kq::services::toSystemTime(icon.qzFile->svWriteTime))) {
        throw std::runtime_error(temp.error());
    }
    if (!temp.commit()) throw std::runtime_error(temp.error());
    zorvOf(*this).Send("DownloadIcon saved", icon.fn, xNormal);
}

void txIcons::DownloadIconFS(txIcon& icon) {
    tlogtest& log = zorvOf(*this);
    try {
        icon.fn = URLtoFN(icon.url);
        // The FS route downloads through the listing record, so it needs one.
        if (!icon.qzFile) throw std::runtime_error("the set listing has no " + icon.ServerFN);
        kqzFile* done = icon.qzFile->download(icon.fn, true);
        if (!done || !done->Error.empty()) {
            icon.DidDownload = false;
            return;
        }
        icon.DidDownload = true;
        log.Send(done->dlskipped ? "Skipped file FS" : "Downloaded file FS", icon.fn, xNormal);
    } catch (const std::exception& e) {
        log.error("txIcons.DownloadIconFS", e.what());
    }
}

void txIcons::doLottie(txIcon& icon) {
    // Repeats the EnableLottie test so a direct call obeys it; it handles only .json listing
    // records.
    if (!EnableLottie || !icon.qzFile || extensionOf(icon.qzFile->FullFN) != ".json") return;
    tlogtest& log = zorvOf(*this);
    log.Send("Doing lottie", icon.fn, xNormal);
    QByteArray bytes;
    // An unreadable or oversized file leaves Lottie as it was.
    if (LoadBytesFromFile(bytes, icon.fn)) icon.Lottie = bytes;
    log.Send("DOne Lottie", icon.fn, xNormal);
}

void txIcons::doBC(txIcon& icon, const TBitmapLoadedProc& aLoaded) {
    tlogtest& log = zorvOf(*this);
    log.Send("doing bc", icon.url, xNormal);
    const QString item = QString::fromStdString(icon.name);
    // add empties an existing item, so a reload starts from nothing.
    bc.add(item);
    const bool loaded =
        isRegularFile(icon.fn) && bc.loadFile(item, QString::fromStdString(icon.fn));
    if (!loaded) {
        // No usable file: the library's own drawing of the name, when it has one.
        const QByteArray builtIn = kq::ui::builtInIconSvg(icon.key);
        if (!builtIn.isEmpty()) bc.setSvg(item, builtIn);
    }
    // bn names the container item that holds the record's picture; iconDrawing finds the bitmap by
    // it.
    icon.bn = icon.name;
    log.Send("done bc", icon.url, xNormal);
    // Called even when nothing could be loaded.
    if (aLoaded) aLoaded(icon);
}

void txIcons::doSVG(txIcon& icon) {
    if (!EnableSVG) return;
    tlogtest& log = zorvOf(*this);
    log.Send("Doing SVG", icon.fn, xNormal);
    // SVG text already set (DLTextMode's or a fetch's) is kept. The file is read only for a .svg
    // cache file.
    if (icon.SVG.isEmpty() && isRegularFile(icon.fn) && extensionOf(icon.fn) == ".svg") {
        QByteArray bytes;
        const std::string problem = LoadBytesFromFile(bytes, icon.fn)
                                        ? kq::ui::svgProblem(bytes)
                                        : "cannot be read (at most " +
                                              std::to_string(kMaxIconBytes) +
                                              " bytes of a regular file)";
        if (problem.empty()) {
            icon.SVG = bytes;
            icon.BuiltIn = false;
        } else {
            log.error("Doing SVG", icon.fn + " " + problem);
        }
    }
    if (icon.SVG.isEmpty()) {
        icon.SVG = kq::ui::builtInIconSvg(icon.key);
        // Tells whether the SVG text came from the library rather than the server.
        icon.BuiltIn = !icon.SVG.isEmpty();
    }
    log.Send("Done svg", icon.fn, xNormal);
}

void txIcons::doImgList(txIcon& icon) {
    // Only .bmp, .png and .jpg files; any other leaves imgList as it was.
    if (!isBitmap(icon.fn)) return;
    icon.imgList = ImgListAdd(icon.fn);
    // The caller logs the throw, and a synchronous GetIcon then answers null.
    if (icon.imgList < 0) throw std::runtime_error(icon.fn + " cannot be added to the image list");
    const QImage& picture = ImgList->at(static_cast<std::size_t>(icon.imgList));
    icon.width = picture.width();
    icon.height = picture.height();
}

void txIcons::CreateFMXImgList() {
    if (!ImgList) ImgList = std::make_unique<std::vector<QImage>>();
}

int txIcons::ImgListAdd(const std::string& aPath) {
    try {
        CreateFMXImgList();
        QByteArray bytes;
        if (!LoadBytesFromFile(bytes, aPath)) return -1;
        std::string problem;
        const QImage picture = kq::ui::decodeIconImage(bytes, problem);
        if (picture.isNull()) {
            zorvOf(*this).error("txIconsDL.ImgListAdd(", aPath + " " + problem);
            return -1;
        }
        ImgList->push_back(picture);
        // The index of the picture just pushed: 0 for the first.
        return static_cast<int>(ImgList->size()) - 1;
    } catch (const std::exception& e) {
        zorvOf(*this).error("txIconsDL.ImgListAdd(", e.what());
        return -1;
    }
}

bool txIcons::LoadBytesFromFile(QByteArray& bytes, const std::string& aPath) {
    // A bounded read: a larger file or one that is not regular fails and leaves bytes untouched.
    const kq::files::FileRead read = kq::files::readRegularFile(aPath, kMaxIconBytes);
    if (!read.ok()) return false;
    bytes = QByteArray::fromStdString(read.bytes);
    return true;
}

// ---- the process's "xlib" store and the unreachable servers -------------------------------------

namespace {

std::unique_ptr<txIcons>& xlibSlot() {
    // freeXlIcons empties the slot, and the next xlIcons makes a new store.
    static kq::NoDestructor<std::unique_ptr<txIcons>> store;
    return *store;
}

struct Unreachable {
    std::mutex mutex;
    // Changed by setIconServerBackOff; each mark uses the value current when it is made.
    std::chrono::milliseconds backOff = kq::ui::kIconServerBackOff;
    // URI -> the reason and when the back-off ends
    std::map<std::string, std::pair<std::string, kq::ui::IconClock::time_point>> services;
    std::map<std::string, kq::ui::IconClock::time_point> hosts;  // host -> the back-off's end
};

Unreachable& unreachable() {
    static kq::NoDestructor<Unreachable> u;
    return *u;
}

std::string backOffText() {
    Unreachable& u = unreachable();
    std::lock_guard lock(u.mutex);
    const auto ms = u.backOff.count();
    // Example: 90000 ms gives "90 s", 1500 ms gives "1500 ms".
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

struct SharedListings {
    struct Entry {
        std::unique_ptr<kqzFileList> listing;
        kq::ui::IconClock::time_point until;
    };
    std::mutex mutex;
    std::chrono::milliseconds lifetime = kq::ui::kIconListingLifetime;
    std::map<std::string, Entry> entries;  // listingKey -> the listing, marked by no client
};

SharedListings& sharedListings() {
    static kq::NoDestructor<SharedListings> s;
    return *s;
}

// The properties `type` publishes itself; its bases' are left out (reading TAO's file name
// makes a folder).
void copyOwnProperties(const QObject& from, QObject& to, const QMetaObject& type) {
    for (int i = type.propertyOffset(); i < type.propertyCount(); ++i) {
        const QMetaProperty property = type.property(i);
        // Only writable properties; read-only ones are skipped.
        if (property.isWritable()) property.write(&to, property.read(&from));
    }
}

std::unique_ptr<kqzFileList> copyListing(const kqzFileList& from) {
    auto to = std::make_unique<kqzFileList>();
    // No lookup index is copied; a receiver calls UpdateLookup when AutoCreateLookup is on.
    to->SetAOGS(from.GetAOGS());
    copyOwnProperties(from, *to, kqzFileList::staticMetaObject);
    for (const kqzFile* file : *from.files()) {
        if (!file) continue;
        auto copy = std::make_unique<kqzFile>();
        copy->SetAOGS(file->GetAOGS());
        copyOwnProperties(*file, *copy, kqzFile::staticMetaObject);
        copy->fChecktime = file->fChecktime;
        copy->fWriteTime = file->fWriteTime;
        copy->fcreatetime = file->fcreatetime;
        copy->faccesstime = file->faccesstime;
        to->files()->add(std::move(copy));
    }
    return to;
}

}  // namespace

txIcons* xlIcons() {
    std::unique_ptr<txIcons>& store = xlibSlot();
    // Made on first use. A failed construction is logged and answers null, and the next call tries
    // again.
    if (store) return store.get();
    try {
        auto made = std::make_unique<txIcons>();
        // The set "xlib" comes before the URI, so a single connect lists that set.
        made->SetRootPath("xlib");
        const std::string uri = kq::services::iconServiceUri();
        if (!uri.empty()) made->SetURI(uri);
        store = std::move(made);
    } catch (const std::exception& e) {
        zorv().error("xlIcons", e.what());
    }
    return store.get();
}

namespace kq::ui {

void freeXlIcons() {
    xlibSlot().reset();
}

bool isHostFailure(kq::http::TransportFailure::Kind kind) {
    using Kind = kq::http::TransportFailure::Kind;
    // Only these kinds put a service or host into back-off; GetList also does so for TooLarge.
    return kind == Kind::Connect || kind == Kind::Tls || kind == Kind::Timeout;
}

std::chrono::milliseconds setIconServerBackOff(std::chrono::milliseconds backOff) {
    Unreachable& u = unreachable();
    std::lock_guard lock(u.mutex);
    // Returns the old value so it can be restored.
    return std::exchange(u.backOff, backOff);
}

std::optional<std::string> iconServiceUnreachable(const std::string& serviceUri,
                                                  IconClock::time_point now) {
    Unreachable& u = unreachable();
    std::lock_guard lock(u.mutex);
    const auto found = u.services.find(lowerAscii(serviceUri));
    if (found == u.services.end()) return std::nullopt;
    // An expired entry is erased when it is found, so the service is tried again.
    if (now >= found->second.second) {
        u.services.erase(found);
        return std::nullopt;
    }
    return found->second.first;
}

void markIconServiceUnreachable(const std::string& serviceUri, const std::string& reason,
                                IconClock::time_point now) {
    Unreachable& u = unreachable();
    std::lock_guard lock(u.mutex);
    // A later mark replaces the earlier one and moves the end of the back-off.
    u.services[lowerAscii(serviceUri)] = {reason, now + u.backOff};
}

bool iconHostUnreachable(const std::string& host, IconClock::time_point now) {
    Unreachable& u = unreachable();
    std::lock_guard lock(u.mutex);
    const auto found = u.hosts.find(lowerAscii(host));
    if (found == u.hosts.end()) return false;
    if (now >= found->second) {
        u.hosts.erase(found);
        return false;
    }
    return true;
}

void markIconHostUnreachable(const std::string& host, IconClock::time_point now) {
    Unreachable& u = unreachable();
    std::lock_guard lock(u.mutex);
    // Keys are lower-case, like rootHost_.
    u.hosts[lowerAscii(host)] = now + u.backOff;
}

void forgetUnreachableIconServers() {
    Unreachable& u = unreachable();
    std::lock_guard lock(u.mutex);
    u.services.clear();
    u.hosts.clear();
}

std::chrono::milliseconds setIconListingLifetime(std::chrono::milliseconds lifetime) {
    SharedListings& s = sharedListings();
    std::lock_guard lock(s.mutex);
    return std::exchange(s.lifetime, lifetime);
}

std::chrono::milliseconds iconListingLifetime() {
    SharedListings& s = sharedListings();
    std::lock_guard lock(s.mutex);
    return s.lifetime;
}

void shareIconListing(const std::string& serviceUri, const std::string& serverFolder,
                      const kqzFileList& listing, IconClock::time_point now) {
    // Copied before the lock, so other stores do not wait while the copy is made.
    std::unique_ptr<kqzFileList> copy = copyListing(listing);
    SharedListings& s = sharedListings();
    std::unique_ptr<kqzFileList> replaced;  // freed after the lock
    std::lock_guard lock(s.mutex);
    SharedListings::Entry& entry = s.entries[listingKey(serviceUri, serverFolder)];
    // A set listed again replaces the old entry and starts its lifetime again.
    replaced = std::exchange(entry.listing, std::move(copy));
    entry.until = now + s.lifetime;
}

std::unique_ptr<kqzFileList> sharedIconListing(const std::string& serviceUri,
                                               const std::string& serverFolder,
                                               IconClock::time_point now) {
    SharedListings& s = sharedListings();
    std::lock_guard lock(s.mutex);
    const auto found = s.entries.find(listingKey(serviceUri, serverFolder));
    if (found == s.entries.end()) return nullptr;
    if (now >= found->second.until) {
        s.entries.erase(found);
        return nullptr;
    }
    // Each taker gets its own copy; the shared one stays marked by no client.
    return copyListing(*found->second.listing);
}

void forgetSharedIconListings() {
    SharedListings& s = sharedListings();
    std::lock_guard lock(s.mutex);
    s.entries.clear();
}

}  // namespace kq::ui
