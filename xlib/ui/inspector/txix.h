#pragma once

#include <QFont>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QRgb>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/reflection/property_kind.h"
#include "platform/reflection/reflection_fwd.h"
#include "platform/reflection/value.h"
#include "xlib/ui/controls/kit_types.h"
#include "xlib/ui/icons/inspector_icons.h"
#include "xlib/ui/inspector/ix_clock.h"
#include "xlib/ui/inspector/ix_node_data.h"
#include "xlib/ui/inspector/ix_types.h"

class QKeyEvent;
class QMenu;
class QAction;
class XObjectList;
class tlogtest;
class txFont;
class txixDelegate;
class txixHeader;
class txIcons;
class txIcon;

// The property inspector: shows the published properties of one bound object as a two-column
// tree, names in column 0 ("colleft") and values in column 1 ("colright"), read-only (ixInfo)
// or editable in place (ixEdit).
//
// Properties come through the reflection adapter in the settings-file order, published ones
// only, as the JSON road takes them. An object-valued property shows "(class name)" and the
// object's properties below it; an object list shows its item count and one node per item.
// Dotted paths (PollMS, LastVersion.build) hide properties (exList) or pick them (incList).
//
// Values are edited by kind (combo box for Boolean and enumerations, memo for string lists,
// an edit box otherwise) and written through the adapter's strict write: a text that does not
// convert is refused, the property keeps its value, and the node shows the refusal (its fill
// and tool tip) until the next edit. A number outside its property's declared bounds is refused
// the same way. Every editor's text and selection read on its face.
//
// From the keyboard: Up and Down move the current row (the active node follows), Enter, F2 or
// typing edit its value, Enter takes the edit, Escape drops it, Tab and Backtab take it and go
// on to the next (previous) value, and out of the inspector after the last one. There is no
// focus frame: the current row shows as the selection.
//
// Each inspector owns an icon store for the set "txfstv", loaded when it is made (the icon
// server of the settings; without one nothing is contacted). Its expanders are that store's
// expand and collapse glyphs (a one-colour glyph in the node's text colour, a picture of several
// colours as it is), or the built-in drawings of the same names while the store has none.
//
// Column widths come from the texts measured while painting; the columns and the control's
// own width and height follow them now or on short one-shot timers. Without a horizontal
// scroll bar the view never scrolls sideways. Timers and the time of change highlights come
// from a txClock (the system clock unless one is given).
//
// The inspector drops a bound object that is destroyed. Handlers assigned to its events may
// throw: the exception is logged and the inspector goes on. UI thread only.
class txix : public QTreeWidget, public kq::ui::txClockSource {
    Q_OBJECT
    Q_PROPERTY(QStringList exList READ exList WRITE setExList)
    Q_PROPERTY(QStringList incList READ incList WRITE setIncList)
    Q_PROPERTY(kq::ui::ix::txIncMode IncMode MEMBER IncMode)
    Q_PROPERTY(kq::ui::ix::txixType ixType READ ixType WRITE SetIXType)
    Q_PROPERTY(bool ShowLists MEMBER ShowLists)
    Q_PROPERTY(bool ShowListObjects MEMBER ShowListObjects)
    Q_PROPERTY(bool ExtendedListNode MEMBER ExtendedListNode)
    Q_PROPERTY(bool AllowGenericRename MEMBER AllowGenericRename)
    Q_PROPERTY(QString ListAdd MEMBER ListAdd)
    Q_PROPERTY(QString ListRemove MEMBER ListRemove)
    Q_PROPERTY(int ListWidth MEMBER ListWidth)
    Q_PROPERTY(int ListAddCol MEMBER ListAddCol)
    Q_PROPERTY(int ListRemoveCOl MEMBER ListRemoveCOl)
    Q_PROPERTY(int ListCountCol MEMBER ListCountCol)
    Q_PROPERTY(bool BRLineBreaks MEMBER BRLineBreaks)
    Q_PROPERTY(bool ShowChanges MEMBER ShowChanges)
    Q_PROPERTY(quint32 ChangedColor MEMBER ChangedColor)
    Q_PROPERTY(QString RootName MEMBER RootName)
    Q_PROPERTY(kq::ui::ix::txBGStyle BGstyle READ BGstyle WRITE SetBGStyle)
    Q_PROPERTY(quint32 BGColor READ BGColor WRITE setBGColor)
    Q_PROPERTY(kq::ui::ix::txIXLineStyle LineStyle READ LineStyle WRITE SetLineStyle)
    Q_PROPERTY(quint32 LineColor READ LineColor WRITE SetLineColor)
    Q_PROPERTY(quint32 SelLineColor MEMBER SelLineColor)
    Q_PROPERTY(quint32 TextColor MEMBER TextColor)
    Q_PROPERTY(quint32 SelTextColor MEMBER SelTextColor)
    Q_PROPERTY(quint32 SelNodeColor MEMBER SelNodeColor)
    Q_PROPERTY(bool NoSelectStyle READ NoSelectStyle WRITE SetNoSelectStyle)
    Q_PROPERTY(bool AlternatingRows MEMBER AlternatingRows)
    Q_PROPERTY(quint32 AlternatingColor MEMBER AlternatingColor)
    Q_PROPERTY(quint32 ExtendedNodeColor MEMBER ExtendedNodeColor)
    Q_PROPERTY(quint32 ExtendedNodeTextColor MEMBER ExtendedNodeTextColor)
    Q_PROPERTY(quint32 TopColor MEMBER TopColor)
    Q_PROPERTY(quint32 BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(QString ColTextLeft READ ColTextLeft WRITE SetColTextLeft)
    Q_PROPERTY(QString ColTextRight READ ColTextRight WRITE SetColTextRight)
    Q_PROPERTY(int ColHMargin MEMBER ColHMargin)
    Q_PROPERTY(int ColVMargin MEMBER ColVMargin)
    Q_PROPERTY(int hMargin MEMBER hMargin)
    Q_PROPERTY(bool noLHS READ noLHS WRITE SetNoLHS)
    Q_PROPERTY(bool showColumns READ showColumns WRITE SetShowColumns)
    Q_PROPERTY(int TopHeight READ TopHeight WRITE SetTopHeight)
    Q_PROPERTY(int FontSize READ FontSize WRITE SetFontSize)
    Q_PROPERTY(int NormalFontSize MEMBER NormalFontSize)
    Q_PROPERTY(int FixedHeight READ FixedHeight WRITE SetFixedHeight)
    Q_PROPERTY(bool Expanders READ Expanders WRITE SetExpanders)
    Q_PROPERTY(int ExpanderSize READ ExpanderSize WRITE SetExpanderSize)
    Q_PROPERTY(bool EnableColAutoWidth MEMBER EnableColAutoWidth)
    Q_PROPERTY(bool EnableAutoWidth READ EnableAutoWidth WRITE SetEnableAutoWidth)
    Q_PROPERTY(bool EnableAutoHeight READ EnableAutoHeight WRITE SetEnableAutoHeight)
    Q_PROPERTY(bool FullWidth MEMBER FullWidth)
    Q_PROPERTY(QString FullWidthCol MEMBER FullWidthCol)
    Q_PROPERTY(double ReqColWidth READ ReqColWidth WRITE SetReqColWidth)
    Q_PROPERTY(int cwExtra MEMBER cwExtra)
    Q_PROPERTY(bool DisableTestSizing MEMBER DisableTestSizing)
    Q_PROPERTY(bool RootExpandsChildren MEMBER RootExpandsChildren)
    Q_PROPERTY(bool DisableWheel MEMBER DisableWheel)
    Q_PROPERTY(kq::ui::ix::txIXStyle ixStyle READ ixStyle WRITE setIXStyle)
    Q_PROPERTY(bool EnableMenu READ EnableMenu WRITE SetEnableMenu)

public:
    // The tree's parts, kq::ui's, by their short names in the members below.
    using txNode = kq::ui::txNode;
    using txColumn = kq::ui::txColumn;
    using txClock = kq::ui::txClock;
    using txTimer = kq::ui::txTimer;

    // Events: plain handlers, called only when assigned.
    using NodeEvent = std::function<void(txix* sender, txNode* node)>;
    using ObjectEvent = std::function<void(txix* sender, QObject* object)>;
    using DoubleEvent = std::function<void(txix* sender, double value)>;
    using NotifyEvent = std::function<void(txix* sender)>;
    using EditEvent = std::function<void(const QString& editValue)>;
    using GetGenericNameEvent =
        std::function<void(txix* sender, QObject* object, int column, QString& name)>;
    using GenericAddedEvent =
        std::function<void(txix* sender, QObject* object, QObject* objectList, txNode* node)>;
    using GenericRenamedEvent = std::function<void(
        txix* sender, QObject* object, QObject* objectList, QString& newName, bool canRename)>;
    using EditRefusedEvent =
        std::function<void(txix* sender, txNode* node, const QString& text, const QString& reason)>;
    // Checks an edited value text before it is converted and written: answers why it is
    // refused (empty to take it) and may put the text in the form to write ("::1" -> "[::1]").
    using ValueCheck = std::function<QString(txNode* node, QString& text)>;
    // Draws the expander of a node in `rect` (expanded or not) in `color`, in place of the
    // icon glyphs.
    using ExpanderPainter = std::function<void(QPainter& painter, const QRect& rect, bool expanded,
                                               const QColor& color)>;
    // An icon by name for a column header; empty when there is none.
    using IconSource = std::function<QIcon(const QString& name)>;

    // `clock` (not owned) must outlive the inspector; null takes the system clock.
    explicit txix(QWidget* parent = nullptr, txClock* clock = nullptr);
    ~txix() override;

    txClock& clock() const override { return *clock_; }

    // ---- The bound object and the tree read from it -------------------------------------

    QObject* aObject() const { return aObject_; }
    // Binds an object (null clears): unselects, drops the active node, reads the tree anew,
    // makes the control 10000 x 10000 unless DisableTestSizing (so every node paints once),
    // then sizes at once. An inspector placed by a layout is given back the layout's size.
    void setaObject(QObject* value);

    // Paths are sorted, compared without letter case, each kept once.
    QStringList exList() const { return exList_; }
    void setExList(const QStringList& paths);
    QStringList incList() const { return incList_; }
    void setIncList(const QStringList& paths);
    // Adds a path to exList.
    void ap(const QString& aprop);
    void addInc(const QString& aprop);
    // The path filter: with xEx a path not in exList, with xInc a path in incList. Whole paths
    // only, letter case ignored.
    bool isAllowed(const QString& aprop) const;

    kq::ui::ix::txIncMode IncMode = kq::ui::ix::xEx;
    kq::ui::ix::txixType ixType() const { return ixType_; }
    // ixInfo makes the tree read-only, ixEdit editable.
    void SetIXType(kq::ui::ix::txixType value);
    // Object lists become list nodes; their items get their properties as children.
    bool ShowLists = true;
    bool ShowListObjects = true;
    bool ExtendedListNode = false;
    bool AllowGenericRename = true;
    kq::ui::ix::txixGenericOPtion ListAddOption = kq::ui::ix::goNotify;
    kq::ui::ix::txixGenericOPtion ListDeleteOption = kq::ui::ix::goNotify;
    // Captions of the add and delete anchors, the width they are padded to, and the columns
    // showing them (-1: none) and the item count.
    QString ListAdd = QStringLiteral("Add");
    QString ListRemove = QStringLiteral("Remove");
    int ListWidth = 0;
    int ListAddCol = -1;
    int ListRemoveCOl = -1;
    int ListCountCol = 1;
    // Line breaks in node texts are drawn as line breaks (else as blanks).
    bool BRLineBreaks = false;
    // Changed values are filled with ChangedColor for 10 whole seconds.
    bool ShowChanges = false;
    kq::ui::ArgbValue ChangedColor = 0xFF90EE90u;
    QString RootName;
    // Stored; nothing reads them.
    bool ShowListAdd = true;
    bool ShowListRemove = true;
    int ChangeTimeout = 0;
    kq::ui::ix::txfstvRoot rootOption = kq::ui::ix::roPathName;

    // Reads one property of `object` into a new child of `parent` (a root-level node when null),
    // or in place into `replace`. Answers the node, or null when the property is not shown.
    txNode* ReadProperty(QObject* object, const kq::refl::Property& prop, txNode* parent,
                         txNode* replace);
    // The dotted path of a property read under `parent` (or in place of `replace`): class names
    // of list and item nodes, property names of the others.
    QString PropertyPath(const kq::refl::Property& prop, txNode* parent, txNode* replace) const;
    // The text the tree shows for a node in a column: the stored text with the list counts,
    // item names, anchors and line breaks added.
    QString NodeText(txNode* node, int column);

    // The list items through the class registry and the list's own operations.
    QObject* AddtoObjectList(QObject* objectList);
    // The count after removal, or -1 when the item is not in the list.
    int RemoveFromObjectList(QObject* objectList, QObject* item);
    // A new object of the class; null when the class cannot be made.
    static std::unique_ptr<QObject> CreateListObject(const QMetaObject& cls);
    static const QMetaObject* GetListType(QObject* objectList);
    // A property by name (published or public); monostate on any failure.
    static kq::refl::Value GP(QObject* object, const QString& propName);
    // False on any failure.
    static bool SP(QObject* object, const QString& propName, const kq::refl::Value& value);

    // An anchor of a node text was clicked ("add" on a list node, "Delete" on an item node).
    void DoNodeAnchorClick(txNode* node, int column, const QString& anchor);
    // The menu's list commands, on a list node or an item node (an item stands for its list).
    void DoAddItem(txNode* node);
    void DoDeleteItem(txNode* node);

    // Re-reads every simple value in place; nodes whose text changed are marked changed.
    void UpdateValues();
    // UpdateValues once, after 600 ms.
    void TimedUpdateValues();

    txNode* ActiveNode() const { return activeNode_; }
    void SetActiveNode(txNode* value);
    // The active node's object: the one whose property it shows, else its list or item.
    QObject* GetActiveObject() const;
    QObject* GetActiveObjectList() const;
    QObject* GetActiveObjectListItem() const;
    QObject* GetSelectedObject() const;
    QObject* SelectedObject = nullptr;  // stored; nothing reads it

    // Binds again and expands all; with keepSel the node that was active is found again by its
    // texts and made active.
    void Reload(QObject* newObject, bool keepSel);
    void reload() { Reload(aObject_, false); }
    // A node's identity: its texts in column order (the active node's when null).
    QString GetNodeHash(txNode* node = nullptr) const;
    txNode* FIndNodeHash(const QString& hash) const;
    txNode* SelectNodeHash(const QString& hash);
    // A node whose list or item or whose shown object is `object`.
    txNode* Find(QObject* object) const;
    // The first direct child of `start` (of the root when null) holding `object` as its list or
    // item; by property.
    txNode* FindObjectNode(QObject* object, txNode* start) const;
    txNode* FindObjectPropNode(txNode* node, const kq::refl::Property* prop) const;
    // Selects the first list or item node whose object is of exactly this class.
    txNode* SelectFirstObject(const QMetaObject& cls);
    // " > " + the active node's name for it and each ancestor, RootName in front when set.
    QString FullPropName() const;

    // Every node, depth first.
    std::vector<txNode*> allNodes() const;
    txNode* nodeAt(int topLevelIndex) const { return txNode::of(topLevelItem(topLevelIndex)); }

    GetGenericNameEvent onGetGenericName;
    GenericAddedEvent onGenericAdded;
    GenericAddedEvent onGenericDeleted;
    GenericRenamedEvent onGenericRenamed;
    NodeEvent onActiveNodeCHange;
    ObjectEvent OnActiveObjectChange;
    NodeEvent onValChanged;

    // ---- Columns, look and sizing --------------------------------------------------------

    txColumn* col(const QString& name) const;
    txColumn* col(int i) const;
    txColumn* CL() const { return col(0); }
    txColumn* CR() const { return col(1); }
    int colCount() const { return static_cast<int>(columns_.size()); }
    // Adds a column (width -1 keeps the default).
    txColumn* NewCol(const QString& atext, const QString& aname, bool aAllowShow, int awidth);
    // Header icon of a column, from the icon source; logs an error without one.
    void SetColIcon(int acol, const QString& aIcon);
    // Replaces the inspector's icon store as the source of header icons; null gives it back.
    void setIconSource(IconSource source) { iconSource_ = std::move(source); }

    // The inspector's own icon store (set "txfstv"); null only when making it failed.
    txIcons* Icons() const { return icons_.get(); }
    // The store's ready event: fetches the inspector's icons into the cache and keeps their
    // names. Runs once per connection and listing of the store; every run gives the same names.
    void IconsReady(QObject* sender);
    // A download of the icon store came in: the column icons and the expanders of that icon are
    // drawn anew.
    void IconArrived(txIcon& icon);
    // The icon names kept by IconsReady (the defaults until it ran).
    const kq::ui::InspectorIconNames& iconNames() const { return iconNames_; }

    kq::ui::ix::txBGStyle BGstyle() const { return bgStyle_; }
    void SetBGStyle(kq::ui::ix::txBGStyle value);
    kq::ui::ArgbValue BGColor() const { return bgColor_; }
    void setBGColor(kq::ui::ArgbValue value);
    kq::ui::ix::txIXLineStyle LineStyle() const { return lineStyle_; }
    void SetLineStyle(kq::ui::ix::txIXLineStyle value) { lineStyle_ = value; }
    kq::ui::ArgbValue LineColor() const { return lineColor_; }
    void SetLineColor(kq::ui::ArgbValue value);
    kq::ui::ArgbValue SelLineColor = 0xFF000000u;
    kq::ui::ArgbValue TextColor = 0xFF000000u;
    kq::ui::ArgbValue SelTextColor = 0xFF000000u;
    kq::ui::ArgbValue SelNodeColor = 0xFFFFFFFFu;
    bool NoSelectStyle() const { return noSelectStyle_; }
    void SetNoSelectStyle(bool value) { noSelectStyle_ = value; }
    bool AlternatingRows = false;
    kq::ui::ArgbValue AlternatingColor = 0;
    kq::ui::ArgbValue ExtendedNodeColor = 0;
    kq::ui::ArgbValue ExtendedNodeTextColor = 0;
    // Header fill, applied by APplyColumnStyles.
    kq::ui::ArgbValue TopColor = 0;
    // Set by the presets; nothing draws it.
    kq::ui::ArgbValue ColSeperatorColor = 0;
    int IconSize = 32;
    // Fill of a node whose last edit was refused.
    kq::ui::ArgbValue RefusedColor = 0xFFFFC0C0u;
    // Header font; a change (not of the colour alone) is copied to the headers of columns 0
    // and 1.
    txFont* topFont() const { return topFont_; }
    kq::ui::ArgbValue BorderColor() const { return borderColor_; }
    void SetBorderColor(kq::ui::ArgbValue value);
    // The control's border is drawn (the presets switch it on).
    bool borderVisible() const { return borderVisible_; }
    void setBorderVisible(bool on);
    QString ColTextLeft() const { return colTextLeft_; }
    void SetColTextLeft(const QString& value);
    QString ColTextRight() const { return colTextRight_; }
    void SetColTextRight(const QString& value);
    int ColHMargin = 9;
    int ColVMargin = 9;
    // Left margin of an extended node's name.
    int hMargin = 0;
    bool noLHS() const { return noLHS_; }
    void SetNoLHS(bool value);
    bool showColumns() const { return showColumns_; }
    void SetShowColumns(bool value);
    int TopHeight() const { return topHeight_; }
    void SetTopHeight(int value);
    // Height of the column header; 0 hides it.
    int headerSize() const { return headerSize_; }
    void setHeaderSize(int value);
    int FontSize() const { return fontSize_; }
    void SetFontSize(int value);
    int NormalFontSize = 0;
    // Height of the first node text painted after it was set to 0.
    float ctextHeight() const { return ctextHeight_; }
    void SetcTextHeight(float value);
    // Node height in pixels; 0: each node as high as its text, at least minNodeHeight.
    int FixedHeight() const { return fixedHeight_; }
    void SetFixedHeight(int value);
    int minNodeHeight() const { return minNodeHeight_; }
    void setMinNodeHeight(int value);
    // Expander glyphs, and the width of their area (ExpanderSize when on, else 0).
    bool Expanders() const { return expanders_; }
    void SetExpanders(bool value);
    int ExpanderSize() const { return expanderSize_; }
    void SetExpanderSize(int value);
    int expanderWidth() const { return expanderWidth_; }
    void setExpanderWidth(int value);
    // Null gives back the painter new inspectors start with.
    void setExpanderPainter(ExpanderPainter painter);
    // The painter every new inspector starts with; null (the default) draws the icon glyphs.
    static void setDefaultExpanderPainter(ExpanderPainter painter);
    kq::ui::ix::txSelectionArea selectionArea() const { return selectionArea_; }
    void setSelectionArea(kq::ui::ix::txSelectionArea value);
    // Interaction: values cannot be edited; columns can be sized by dragging.
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool value) { readOnly_ = value; }
    bool columnSizing() const { return columnSizing_; }
    void setColumnSizing(bool on);

    bool EnableColAutoWidth = true;
    bool EnableAutoWidth() const { return enableAutoWidth_; }
    void SetEnableAutoWidth(bool on);
    bool EnableAutoHeight() const { return enableAutoHeight_; }
    void SetEnableAutoHeight(bool on);
    // Column 1 takes what column 0 leaves of the control's width.
    bool FullWidth = false;
    // Name of the column that receives the spare width, and its index (-1: none).
    QString FullWidthCol;
    int getFullWidthColIdx() const;
    double ReqColWidth() const { return reqColWidth_; }
    void SetReqColWidth(double value);
    int cwExtra = 0;
    bool DisableTestSizing = false;
    bool RootExpandsChildren = false;
    bool feRoot = false;
    bool fcRoot = false;
    bool DisableWheel = false;
    bool initDone() const { return initDone_; }
    // True while FullExpand or FullCollapse runs.
    bool Expanding = false;

    // Column widths: -1 now, else after aTimed ms (0: 50 ms); a pending run is not moved.
    // Below -1 throws std::out_of_range.
    void doColAutoWidth(int aTimed);
    void doAutoWidth(int aTimed = -1);
    void doAutoHeight(int aTimed = -1);
    // -1: column widths, width, height and onAfterAutoSize now; else after atimed ms (0:
    // 600 ms). Below -1 throws std::out_of_range.
    void doAutoSize(int atimed);
    void doTimedAutoSize(int WT) { doAutoSize(WT); }
    // Sum of the heights of every laid-out node, collapsed subtrees included.
    int GetNodeHeights() const;
    bool DrawnAll() const;
    void FullExpand();
    void FullCollapse();
    void ForceExpandRoot();
    void ForceCollapseRoot();
    void ScrolltoActive();
    void APplyColumnStyles();

    NotifyEvent onAfterAutoSize;
    DoubleEvent onREqColWidthChange;

    // With EnableAutoWidth / EnableAutoHeight: the size the last auto size gave.
    QSize sizeHint() const override;

    // The timers, for owners and tests that look at what is pending.
    txTimer& TimerColAutoWidth() const { return *timerColAutoWidth_; }
    txTimer& AutoSizeTimer() const { return *autoSizeTimer_; }
    txTimer& UpdateTimer() const { return *updateTimer_; }

    // ---- Presets, popup menu and editing -------------------------------------------------

    kq::ui::ix::txIXStyle ixStyle() const { return ixStyle_; }
    // Light or Dark colours; Theme only stores the value.
    void setIXStyle(kq::ui::ix::txIXStyle value);
    // The look of the current mode (ixInfo or ixEdit).
    void APplyDefaultStyle();

    // Colours from the styler's active style (xStyler): each takes one role's colour and answers
    // whether the styler had it ("Got Color" / "Could not get color" logged); without it the
    // colour stays. Background from xcBG, lines from xcLine, selected nodes from xcHL, text from
    // xctText, the border from xcBorder. ApplyAllStyles runs all five and answers whether every
    // one succeeded.
    bool ApplyAllStyles();
    bool ApplyBGStyle();
    bool ApplyLineStyle();
    bool ApplySelStyle();
    bool ApplyTextStyle();
    bool ApplyBorder();

    QMenu* pm() const { return pm_; }
    void InitMenu();
    QAction* pmAdd(const QString& acaption);
    void pmclick(QAction* item);
    bool EnableMenu() const { return enableMenu_; }
    void SetEnableMenu(bool value) { enableMenu_ = value; }

    // The editor of the edit in progress (null when none is open).
    QWidget* Editor() const { return editor_; }
    QString GetEditValue() const;
    void SetEditValue(const QString& s);
    // The kind and property of the node with the focus; nothing without one.
    std::optional<kq::refl::PropertyKind> EditKind() const;
    const kq::refl::Property* EditProp() const;

    // Whether an editor may open on the node's column (the read-only interaction, side data and
    // rename rules).
    bool CanEdit(txNode* node, int column) const;
    // Ends the edit in progress: accepted (its text is written) or cancelled.
    void StopEditing(bool accept = true);
    // Opens an editor on the value of the node (on its name when only that can be edited).
    // With a key event that typed text, the text replaces the value. False when nothing opened.
    bool EditNode(txNode* node, QKeyEvent* typed = nullptr);
    // Writes an edited value text into the node's property through the strict conversion.
    // A refused text leaves the property as it was, marks the node and answers false.
    bool WriteValue(txNode* node, const QString& text);

    EditEvent onEdit;
    EditEvent onEditing;
    NotifyEvent onFinishEditing;
    NotifyEvent onCancelEditing;
    EditRefusedEvent onEditRefused;
    // Asked by WriteValue first; a refusal is shown as a failed conversion is.
    ValueCheck onCheckValue;

    // ---- Node look, as the delegate asks for it -------------------------------------------

    // `alternate`: the node is on an odd row of those laid out.
    QColor DoGetNodeColor(txNode* node, bool alternate = false) const;
    QColor DoGetNodeSelectedColor(txNode* node) const;
    QColor DoGetNodeTextColor(txNode* node) const;
    QColor DoGetNodeSelectedTextColor(txNode* node) const;
    QColor DoGetNodeStrokeColor(txNode* node) const;
    // The node's height, before the minimum.
    int DoGetNodeHeight(txNode* node, int textHeight) const;
    // The height of the node's row: the highest of its visible columns.
    int nodeRowHeight(txNode* node) const;
    int nodeRowHeight(txNode* node, qreal lineHeight) const;
    QFont nodeFont() const;
    // The colour behind the nodes where they have no fill: the control's solid fill, else the
    // window the control is in.
    QColor backdrop() const;
    // Measures a painted node text: width rounded into the node's DataInteger and the column's
    // CW; the node is marked measured. Called by the delegate.
    void measureText(txNode* node, int column, const QString& text, const QRectF& textRect);
    // Measures every node in view as painting would, without painting.
    void measureShown();
    // The pixel size node texts are drawn in.
    int drawnFontSize() const;
    // Font sizes the menu's "Smaller Text" does not go below.
    static constexpr int kMinReadableFontSize = 8;

    // Logs an exception of an event handler or an inner step under `title`.
    void logFailure(const char* title, const std::exception& e) const;
    // Runs `f`, logging an exception instead of passing it on.
    template <class F>
    void guarded(const char* title, F&& f) const {
        try {
            f();
        } catch (const std::exception& e) {
            logFailure(title, e);
        } catch (...) {
            logFailure(title, std::runtime_error("unknown exception"));
        }
    }
    tlogtest& log() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;

private:
    friend class txixDelegate;

    void init();
    txNode* newNode(txNode* parent);
    void readObject(QObject* object, txNode* parent, int depth);
    txNode* readProperty(QObject* object, const kq::refl::Property& prop, txNode* parent,
                         txNode* replace, int depth);
    bool isOnPath(const QObject* object, txNode* parent) const;
    void readList(txNode* node, XObjectList* list, int depth);
    txNode* addItemNode(txNode* listNode, QObject* item, int index, int depth);
    txNode* addListItem(txNode* listNode, QObject* list);
    void removeItemNode(txNode* node);
    std::vector<txNode*> rootNodes() const;
    void clearNodes();
    void clearNodesEditor();
    void onObjectDestroyed(QObject* object);
    void onExpanded(QTreeWidgetItem* item);
    void onCollapsed(QTreeWidgetItem* item);
    void setRootExpandedQuietly(bool expanded);
    void applyColumnVisibility();
    void applyFrame();
    void applyExpanderLook();
    void drawIconExpander(QPainter& painter, const QRect& rect, bool expanded,
                          const QColor& color) const;
    void startColTimer(int ms);
    void colAutoWidthNow();
    void noteChanged();
    void onChangeEndTimer();
    void openedEditor(txNode* node, int column, QWidget* editor);
    void giveEditorReadableColors(txNode* node, QWidget* editor);
    // After Tab or Backtab in an editor: the value of the next (previous) editable row, or out
    // of the inspector after the last one.
    void editNextRow(txNode* from, bool forward);
    void fitToLayout();
    void markRefused(txNode* node, const QString& text, const QString& reason);
    void clearRefusal(txNode* node);
    QString anchorAt(txNode* node, int column, const QPoint& viewportPos) const;
    txNode* nodeAtPos(const QPoint& viewportPos) const;
    void fireActiveNodeChange(txNode* node);
    void heightChanged();

    txClock* clock_;
    std::unique_ptr<txTimer> timerColAutoWidth_;
    std::unique_ptr<txTimer> autoSizeTimer_;
    std::unique_ptr<txTimer> updateTimer_;
    std::unique_ptr<txTimer> changeEndTimer_;
    int colTimerTag_ = 50;
    int autoSizeTimerTag_ = 600;
    mutable tlogtest* log_ = nullptr;

    QPointer<QObject> aObject_;
    QMetaObject::Connection destroyedConnection_;
    QStringList exList_;
    QStringList incList_;
    kq::ui::ix::txixType ixType_ = kq::ui::ix::ixInfo;
    txNode* activeNode_ = nullptr;
    QPointer<QObject> activeObject_;
    int nodeCount_ = 0;
    // While a whole object is read, its root nodes wait here to be added in one step.
    std::vector<txNode*>* pendingRoots_ = nullptr;

    txixDelegate* delegate_ = nullptr;
    txixHeader* header_ = nullptr;
    std::vector<std::unique_ptr<txColumn>> columns_;
    IconSource iconSource_;
    ExpanderPainter expanderPainter_;
    std::unique_ptr<txIcons> icons_;
    kq::ui::InspectorIconNames iconNames_;
    // The last drawn glyph of each expander state: painting a tree draws the same picture for
    // every node, and drawing it anew means reading its SVG each time.
    struct ExpanderGlyphCache {
        int side = 0;
        QRgb color = 0;
        QPixmap picture;
    };
    mutable ExpanderGlyphCache expanderGlyphs_[2];

    kq::ui::ix::txBGStyle bgStyle_ = kq::ui::ix::bgTrans;
    kq::ui::ArgbValue bgColor_ = 0xFFFFFFFFu;
    // The nodes' fill when not selected (the last setBGColor), and whether it is drawn.
    kq::ui::ArgbValue nodeFillColor_ = 0xFFFFFFFFu;
    bool nodeFillSolid_ = false;
    kq::ui::ix::txIXLineStyle lineStyle_ = kq::ui::ix::lsBottom;
    kq::ui::ArgbValue lineColor_ = 0xFF000000u;
    kq::ui::ArgbValue nodeStrokeColor_ = 0xFF000000u;
    bool noSelectStyle_ = false;
    txFont* topFont_ = nullptr;
    kq::ui::ArgbValue borderColor_ = 0;
    // The border line's colour: black until SetBorderColor gives one.
    kq::ui::ArgbValue strokeColor_ = 0xFF000000u;
    bool borderVisible_ = false;
    QString colTextLeft_;
    QString colTextRight_;
    bool noLHS_ = false;
    bool showColumns_ = false;
    int topHeight_ = 60;
    int headerSize_ = 0;
    int fontSize_ = 0;
    int nodeFontSize_ = 0;
    float ctextHeight_ = 0;
    int fixedHeight_ = 0;
    int minNodeHeight_ = 20;
    bool expanders_ = false;
    int expanderSize_ = 48;
    int expanderWidth_ = 0;
    kq::ui::ix::txSelectionArea selectionArea_ = kq::ui::ix::tsaFull;
    bool readOnly_ = true;
    bool columnSizing_ = true;
    bool enableAutoWidth_ = false;
    bool enableAutoHeight_ = false;
    double reqColWidth_ = 0;
    bool initDone_ = false;
    bool quietExpand_ = false;
    QSize autoSize_;

    kq::ui::ix::txIXStyle ixStyle_ = kq::ui::ix::Light;
    QMenu* pm_ = nullptr;
    bool enableMenu_ = true;
    QPointer<QWidget> editor_;
    txNode* editNode_ = nullptr;
    int editColumn_ = -1;
    QString editStartText_;
    // True while the delegate puts the value into a new editor: that is no typing.
    bool fillingEditor_ = false;
    // True while keys, focus or a move between editors change the current row: the active
    // node follows then (a mouse press sets it itself).
    bool keyboardMove_ = false;
    // Press position and cell, for clicks that start edits or hit anchors.
    QPoint pressPos_;
    txNode* pressNode_ = nullptr;
    int pressColumn_ = -1;
};

// The inspector's one delegate: draws a node's cell (fill, bottom line, text in the inspector's
// mark-up), measures the painted text for the column sizing, answers the node heights and makes
// the in-place editors by property kind.
class txixDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit txixDelegate(txix* ix);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // The inspector writes accepted values itself (txix::commitData); nothing goes to the model.
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // Where the text of a cell is drawn (and measured from): the cell less a small left margin,
    // and for a colour value less the swatch in front of it.
    static QRectF textRect(const QRect& cell, bool swatch);
    // The text of an editor: edit box, memo or combo box.
    static QString editorText(const QWidget* editor);
    static void setEditorText(QWidget* editor, const QString& text);

    // Left margin of cell texts.
    static constexpr int kTextMargin = 4;

private:
    kq::ui::txNode* nodeOf(const QModelIndex& index) const;

    txix* ix_;
};

// The inspector's column header: each column's header is drawn from its own fill and font, the
// text (in the inspector's mark-up) after the optional header icon, left-aligned and centred
// vertically.
class txixHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit txixHeader(txix* ix);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sizeHint() const override;

private:
    txix* ix_;
};
