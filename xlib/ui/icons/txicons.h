#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/result.h"
#include "xlib/services/files/kqzfile.h"
#include "xlib/services/files/kqzfilelist.h"
#include "xlib/services/files/txfs.h"
#include "xlib/services/identity/tdl.h"
#include "xlib/ui/controls/icon_picture.h"
#include "xlib/ui/icons/bitmap_container.h"

class txIcons;
class txIcon;

// Called by GetIcon once the icon's picture is in the bitmap container.
using TBitmapLoadedProc = std::function<void(txIcon& icon)>;

// One icon of a set: where it lives on the icon server and in the cache, and the forms it was
// loaded into. Made and owned by its store; a record once made is answered again for its name.
class txIcon : public QObject, public kq::ui::IconPicture {
    Q_OBJECT
    Q_PROPERTY(std::string key MEMBER key)
    Q_PROPERTY(std::string name MEMBER name)
    Q_PROPERTY(std::string bn MEMBER bn)
    Q_PROPERTY(std::string url MEMBER url)
    Q_PROPERTY(std::string fn MEMBER fn)
    Q_PROPERTY(std::string ServerFN MEMBER ServerFN)
    Q_PROPERTY(bool DidDownload MEMBER DidDownload)
    Q_PROPERTY(bool BuiltIn MEMBER BuiltIn)
    Q_PROPERTY(bool isSVG READ isSVG)
    Q_PROPERTY(bool isLottie READ isLottie)
    Q_PROPERTY(std::string AppName READ AppName)
    Q_PROPERTY(int imgList MEMBER imgList)
    Q_PROPERTY(int width MEMBER width)
    Q_PROPERTY(int height MEMBER height)
    Q_PROPERTY(int cxSmall MEMBER cxSmall)
    Q_PROPERTY(int cxMedium MEMBER cxMedium)
    Q_PROPERTY(int cxLarge MEMBER cxLarge)
    Q_PROPERTY(std::string DataString MEMBER DataString)

public:
    txIcon();
    ~txIcon() override;

    // The listing record's path ends in ".svg" / ".json" (letter case ignored); false without a
    // record.
    bool isSVG() const;
    bool isLottie() const;
    // The URL without the set's base URL, "/" and "." made "-", a leading "-" dropped.
    std::string AppName() const;

    std::string key;           // the lower-case icon name the store knows it by
    std::string name;          // its item name in the bitmap container, made from the cache path
    std::string bn;            // `name`, once the bitmap container has the item
    std::string url;           // https://<host>/icons/<set>/<path>; empty without an icon server
    std::string fn;            // the cache file ("/" separated)
    std::string ServerFN;      // the path on the file server ("\" separated)
    bool DidDownload = false;  // the server answered (any status) or the cache was current
    bool BuiltIn = false;      // SVG is the library's own drawing, not the server's
    QByteArray Lottie;         // the bytes of a Lottie animation
    int imgList = -1;          // index in the store's ImgList
    int width = 0;
    int height = 0;
    int cxSmall = 0, cxMedium = 0, cxLarge = 0;  // carried for callers
    QObject* DataObject = nullptr;               // carried for callers
    std::string DataString;                      // carried for callers

    kqzFile* qzFile = nullptr;  // the set listing's record of ServerFN, or null
    txIcons* icons = nullptr;   // the store it belongs to
};

// The icon store: turns icon names such as "expandwhite-svg" into icon records. It lists one
// icon set on the icon server through the server's file service, fetches each icon it is asked
// for over HTTPS from https://<host>/icons/<set>/... into the cache folder "xicons" beside the
// executable (xicons/<host>/icons/<set>/...), and loads it into a bitmap container item and,
// for SVG files, the SVG text the control kit draws.
//
//     txIcons icons;                       // the settings' server, nothing contacted yet
//     icons.onReady = ...;                 // after each connection without an error
//     icons.Load(icons.URI(), "txfstv", false);
//     txIcon* expand = icons.GetIcon("expandwhite-svg");
//
// The icon server is a setting (kq::services::iconServerSettings): without a host nothing is
// listed or downloaded, and icons come from the cache or the built-in drawings. An icon is
// downloaded at most once per store and run, and not at all while the cached file is as new as
// the listing says the server's is; a download is checked (an SVG must be a readable drawing)
// and written whole, or the cached file stays as it was. A file the server refuses or that is
// refused here (a status other than 200, over kMaxIconBytes, a blank in its name, not a
// picture) fails alone, logged in words, and the set's other icons still come. A server that
// cannot be reached (the connection refused, the TLS handshake failed, a time-out) costs its
// wait once per back-off (kq::ui::kIconServerBackOff): every store of the process leaves it
// alone until the back-off ends, logging "Icons cannot connect to server" for the file service
// and "DownloadIcon not tried" for the icon host, and asks it again after. A listing is shared
// the same way: a set listed from a service is not asked for again by any store of the process
// until kq::ui::kIconListingLifetime has passed, so a window of many inspectors waits for one
// listing, not one per store.
//
// A store made on the UI thread of a program with a hand-over service (kq::core::uiHandover) never
// waits for the icon server there: its connections, listings and downloads run on the icon
// thread (icon_thread.h) on a fetch side of its own (a store of the same set that works
// synchronously there), and their results come back through kq::core::postToUi, in the order
// they were asked for. Connecting answers at once; the ready event follows when the listing is
// in, twice for a Load as before. GetIcon answers the record at once, drawn from the cached file
// (or the built-in drawing) until its download is in; the record is then loaded again from the
// new file and onIconArrived tells the owner. Destroying the store abandons its transfers and
// waits for nothing. Any other store (one made on another thread, or without a hand-over
// service: tools and tests of the rules) works synchronously on its calling thread. A store
// belongs to the thread that made it.
//
// A listing is bounded as every file-service call is (kq::http::kCallTimeouts, 15 s
// in all) and to kMaxListingBytes, a download by kq::http::kSmallFileTimeouts (5 s to connect,
// 5 s without a byte, 30 s in all) and kMaxIconBytes, and both end early when the program stops
// (kq::http::abandonAll).
//
// An icon is drawn from its own bytes only: an SVG that refers to anything outside itself (an
// <image> of a local file, an external entity) is refused as a download and as a cached file,
// and a picture is decoded only when its file declares an icon's size (kq::ui::svgProblem,
// kq::ui::decodeIconImage); a refusal is logged with its reason.
class txIcons : public txFS {
    Q_OBJECT
    Q_PROPERTY(std::string RootPath READ RootPath WRITE SetRootPath)
    Q_PROPERTY(std::string RootURL READ RootURL)
    Q_PROPERTY(std::string RootHost READ RootHost)
    Q_PROPERTY(std::string RootDir READ RootDir WRITE setRootDir)
    Q_PROPERTY(std::string localFolder MEMBER localFolder)
    Q_PROPERTY(bool EnableDL MEMBER EnableDL)
    Q_PROPERTY(bool EnableBC MEMBER EnableBC)
    Q_PROPERTY(bool EnableSVG MEMBER EnableSVG)
    Q_PROPERTY(bool EnableLottie MEMBER EnableLottie)
    Q_PROPERTY(bool EnableFMXImgList MEMBER EnableFMXImgList)
    Q_PROPERTY(bool useFS MEMBER useFS)
    Q_PROPERTY(bool DLTextMode MEMBER DLTextMode)
    Q_PROPERTY(bool EnableCX MEMBER EnableCX)
    Q_PROPERTY(bool doLoadAll MEMBER doLoadAll)

public:
    static constexpr std::size_t kMaxIcons = 4096;               // records of one store
    static constexpr std::size_t kMaxIconBytes = 1024u * 1024u;  // one icon file
    // A set's listing, as it comes from the file service: a listed file or folder takes a few
    // hundred bytes, so this holds several times kMaxIcons. A larger one is refused as soon as
    // it passes the bound, and the service is left alone for the back-off.
    static constexpr std::size_t kMaxListingBytes = 2u * 1024u * 1024u;

    // The cache folder is made; the file-service URI is set to the settings' one without
    // connecting; nothing is sent.
    txIcons();
    ~txIcons() override;

    // A store with the file-service option AutoCreateLookup set; the flag is not used.
    static std::unique_ptr<txIcons> create(bool);
    // A store that loads every icon of the set once the URI is applied.
    static std::unique_ptr<txIcons> CreateAndLoadAll(const std::string& aURI,
                                                     const std::string& aRootPath);
    // SetRootPath; the flag is not used.
    void SetRoot(bool, const std::string& aRoot);

    // The set. Setting it derives RootURL and RootHost, and reconnects when a URI is set. A set
    // name that could leave the cache folder is refused (logged): the store then has no set,
    // and every GetIcon fails.
    const std::string& RootPath() const { return rootPath_; }
    void SetRootPath(const std::string& aSet);
    // "https://" + host + "/icons/" + set; empty without an icon server.
    const std::string& RootURL() const { return rootURL_; }
    // The server's host in lower case, which also names its cache folder; empty without one.
    const std::string& RootHost() const { return rootHost_; }
    // The set's folder on the file server: "d:\libx\icons\" + set ("d:\libx\icons" without a
    // set). It replaces the file-service client's carried RootDir: a written value is kept
    // there and never read.
    std::string RootDir() const;
    void setRootDir(const std::string& value) { txFS::RootDir = value; }

    // doLoadAll := loadAll; SetRootPath; SetURI. With a URI set, SetRootPath connects and lists;
    // SetURI with the same URI then keeps that connection and listing (see init).
    void Load(const std::string& aURI, const std::string& aRootPath, bool loadAll);

    // The file-service client's init, then the listing; "Icons cannot connect to server" when
    // the service does not answer, or could not be reached within the back-off. When this store
    // listed the same set from the same URI less than kq::ui::kIconListingLifetime ago and has
    // had no error since, nothing is sent: the connection and the listing stand (with
    // doLoadAll, every icon is still loaded). Either way a connection without an error is
    // followed by onReady. A background store hands all of it to its fetch side and returns;
    // the error text, the listing, the loading of all icons and onReady follow on the UI thread
    // when the fetch side is done.
    void init() override;
    // Lists the set (recursively, folders and files), or takes a copy of the listing another
    // store made lately (kq::ui::sharedIconListing); with doLoadAll, loads every listed ".png"
    // and ".svg" icon. A failure is logged ("txIcons.getlist") and the old listing stays; one
    // of the host (isHostFailure: a listing that timed out) is also the store's error and backs
    // the service off, as a failed connection does. A background store has its fetch side
    // connect and list again, without a ready event.
    void GetList();

    // The record of the name (letter case ignored), made and loaded on the first request: the
    // download (unless switched off; on the icon thread for a background store), the Lottie
    // bytes, the bitmap container item and the SVG text, in that order. Null when the name is
    // refused or a step fails ("Could not get icon"); a record made before the failure stays and is
    // answered next time.
    txIcon* GetIcon(const std::string& aName, const TBitmapLoadedProc& aLoaded = {});
    // The store already has a record of the name.
    bool GotIcon(const std::string& aName) const;
    // GetIcon for every listed file with the extension (letter case ignored), or with ".png" or
    // ".svg" when it is empty; answers how many gave a record.
    int GetAllIcons(const std::string& aExt = {});

    // Name and path rules. Names are lower-case icon names; local paths use "/".
    std::string NametoURL(const std::string& n) const;  // throws without a set or server
    std::string bntoURL(const std::string& n) const { return NametoURL(n); }
    // A name: the name-derived cache path localFolder/host/set/a/b/c.svg. A URL: the
    // URL-derived one, localFolder/host/icons/set/a/b/c.svg.
    std::string URLtoFN(const std::string& aText) const;
    std::string URLtoServerFN(const std::string& n) const;
    std::string ServerFNtoName(const std::string& aServerFN) const;
    // The cache path below localFolder with "/" and "." made "-"; with `local`, the path's
    // last folder name, "-" and its file name, made the same way.
    std::string fntobn(const std::string& aFn, bool local) const;
    static std::string Nametobn(const std::string& aText);
    std::string urltoAppName(const std::string& aURL) const;
    static bool isURL(const std::string& aText);
    static std::string ext(const std::string& aPath);
    static bool isBitmap(const std::string& aPath);
    // 1-based position of the last occurrence of `part`, 0 when there is none.
    static int PosLast(const std::string& aText, const std::string& part);
    static std::string GetFolderLastBit(const std::string& aFolder);
    static std::string delR(const std::string& aPath);

    // Loading steps of GetIcon. DoDownload of a background store hands the download to the
    // icon thread; DownloadIcon and DownloadIconFS ask the server on the calling thread (a
    // background store calls them only on its fetch side).
    void DoDownload(txIcon& icon);
    void DownloadIcon(txIcon& icon);
    void DownloadIconFS(txIcon& icon);
    void doLottie(txIcon& icon);
    void doBC(txIcon& icon, const TBitmapLoadedProc& aLoaded);
    void doSVG(txIcon& icon);
    void doImgList(txIcon& icon);
    // Adds the picture of the file to ImgList; its index, or -1.
    int ImgListAdd(const std::string& aPath);
    void CreateFMXImgList();
    // The whole file (at most kMaxIconBytes); false when it cannot be read.
    static bool LoadBytesFromFile(QByteArray& bytes, const std::string& aPath);

    // A background store hands its listings and downloads to the icon thread.
    bool background() const { return background_; }
    // Listings and downloads handed to the icon thread whose results have not come back yet.
    int pendingFetches() const { return pending_; }
    // Called on the UI thread when a download the icon thread made for a record has come back
    // and the record was loaded again from it (its drawing may have changed).
    TBitmapLoadedProc onIconArrived;

    // The icons made so far, by lower-case name.
    const std::map<std::string, std::unique_ptr<txIcon>>& Icons() const { return icons_; }
    // The set's listing; empty until a listing succeeds.
    kqzFileList& FIles() const { return *files_; }

    std::string localFolder;  // the cache root: <executable folder>/xicons
    kq::ui::BitmapContainer bc;
    std::unique_ptr<std::vector<QImage>> ImgList;  // made on first need
    std::map<std::string, QByteArray> Lotties;     // carried; not filled
    tDL dl;

    bool EnableDL = true;
    bool EnableBC = true;
    bool EnableSVG = true;
    bool EnableLottie = true;
    bool EnableFMXImgList = false;
    bool useFS = false;
    bool DLTextMode = false;
    bool EnableCX = false;  // carried
    bool doLoadAll = false;

private:
    struct FetchSetup;
    struct FetchSide;
    struct Connected;
    struct Fetched;
    struct FetchWish {
        bool download = false;  // the plain download (or the file service's, viaFS)
        bool viaFS = false;
        bool text = false;  // DLTextMode: the drawing's text through the file service
    };

    // The fetch side's store, on the icon thread: no cache folder made, nothing logged, its
    // transfers abandoned once `cancel` is set.
    txIcons(const FetchSetup& setup, const std::atomic<bool>* cancel);
    void configureTransfers(const std::string& caFile);
    FetchSetup fetchSetup();
    void adopt(const FetchSetup& setup);
    // The record of a new name, not yet loaded; throws when the name or the store cannot have
    // one.
    txIcon& makeIcon(const std::string& n);
    // The steps that ask the icon server: the drawing's text (DLTextMode) and the download.
    void fetchSteps(txIcon& icon, bool download);
    // The steps that read the cached file; the image list only with `imgList`.
    void loadSteps(txIcon& icon, const TBitmapLoadedProc& aLoaded, bool imgList);
    // Background store, UI thread: the connection (with the listing) or a fetch of one record,
    // handed to the icon thread; their results come back to connected and iconFetched.
    void queueConnect(bool ready);
    void queueFetch(txIcon& icon, FetchWish wish);
    void connected(Connected& result, bool ready);
    void iconFetched(const Fetched& result);
    // Fetch side, icon thread: what the fetch of one record gave.
    Fetched fetchIcon(const std::string& key, FetchWish wish);

    bool hasServer() const { return !rootHost_.empty(); }
    // The cached file is there and as new as the listing says the server's file is.
    bool cacheIsCurrent(const txIcon& icon) const;
    // Checks a downloaded body and puts it in place of the cached file.
    void keepDownload(txIcon& icon, const std::string& body);
    // After a new listing, every record takes its record from it.
    void relink();
    // The listing held now came from the URI and set that are set now, lately enough.
    bool listingCurrent() const;
    // With doLoadAll, every listed icon; then doLoadAll is cleared.
    void loadAllOnce();

    std::string rootPath_;
    std::string rootURL_;
    std::string rootHost_;
    bool hasSet_ = false;
    std::unique_ptr<kqzFileList> files_;
    std::map<std::string, std::unique_ptr<txIcon>> icons_;
    // Where files_ came from (lower-case URI and server folder; empty when that is not known
    // to be the current connection's) and when.
    std::string listedFrom_;
    std::chrono::steady_clock::time_point listedAt_{};
    std::uint64_t listingSerial_ = 0;  // counts the listings files_ took

    bool background_ = false;
    int pending_ = 0;
    std::shared_ptr<FetchSide> side_;  // background stores only
};

// When true, no store downloads. Default false. UI thread.
extern bool xIconsDisableDL;

// The process's store of the set "xlib", made on the first call (null when that failed); the
// information registry asks it for class icons. UI thread only.
txIcons* xlIcons();

namespace kq::ui {

// Frees the "xlib" store; the next xlIcons() makes a new one. For the end of the program and
// for tests.
void freeXlIcons();

// Servers that could not be reached lately, so no store waits for them again during the
// back-off: file-service URIs whose connection failed for a host reason and icon hosts whose
// downloads did (isHostFailure). A refused file is not the host's failure. An entry ends
// kIconServerBackOff after it was marked; `now` lets tests check that without waiting. Any
// thread.
using IconClock = std::chrono::steady_clock;
// Long enough that windows opened one after another do not each wait out a dead server's
// time-outs, short enough that a restarted server or a network back from a drop serves the
// next windows of the same run.
inline constexpr std::chrono::milliseconds kIconServerBackOff = std::chrono::seconds(90);
// Connect, Tls and Timeout: the server, not one file.
bool isHostFailure(kq::http::TransportFailure::Kind kind);
// The back-off of later marks (tests shorten it); answers the one it replaces.
std::chrono::milliseconds setIconServerBackOff(std::chrono::milliseconds backOff);
std::optional<std::string> iconServiceUnreachable(const std::string& serviceUri,
                                                  IconClock::time_point now = IconClock::now());
void markIconServiceUnreachable(const std::string& serviceUri, const std::string& reason,
                                IconClock::time_point now = IconClock::now());
bool iconHostUnreachable(const std::string& host, IconClock::time_point now = IconClock::now());
void markIconHostUnreachable(const std::string& host, IconClock::time_point now = IconClock::now());
// Forgets them all (a test that starts its server again).
void forgetUnreachableIconServers();

// Listings shared by the stores of the process: a set listed from a service (the URI and the
// set's server folder, letter case ignored) is handed to the next store that connects to it
// as a copy, until kIconListingLifetime after the listing. The stores of one window then wait
// for one listing of their set, not each for its own. Any thread.
//
// As long as the back-off: a file changed on the server reaches a later window no later than a
// server that came back does.
inline constexpr std::chrono::milliseconds kIconListingLifetime = kIconServerBackOff;
// The lifetime of later listings (tests shorten it); answers the one it replaces.
std::chrono::milliseconds setIconListingLifetime(std::chrono::milliseconds lifetime);
std::chrono::milliseconds iconListingLifetime();
// Keeps a copy of the listing for the service and folder, replacing an older one.
void shareIconListing(const std::string& serviceUri, const std::string& serverFolder,
                      const kqzFileList& listing, IconClock::time_point now = IconClock::now());
// A copy of the listing kept for the service and folder (its records marked by no client, its
// index not built), or null when there is none or it is older than its lifetime.
std::unique_ptr<kqzFileList> sharedIconListing(const std::string& serviceUri,
                                               const std::string& serverFolder,
                                               IconClock::time_point now = IconClock::now());
// Forgets them all (a test that changes its server's files, or starts it again).
void forgetSharedIconListings();

}  // namespace kq::ui
