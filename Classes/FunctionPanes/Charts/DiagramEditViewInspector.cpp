/*
 * Shows and edits the properties of whatever is selected in a DiagramEditView. Each selection
 * change chooses one inspector view class for the whole selection, or the chart's own when nothing
 * is selected, and replaces the current view. The new view loads a nib laid out here in code, then
 * a proxy around the objects becomes the content of its object controller. Controls bound to
 * "content.<key>" read the first object through that proxy and write to all of them. Fonts take
 * another way: the shared font panel makes the edit view post a notice, which is handed to the
 * current view.
 */
#include "Classes/FunctionPanes/Charts/DiagramEditViewInspector.h"

#include "Classes/FunctionPanes/Charts/DiagramEditView.h"
#include "OrvantaCore/Charts/BaseDiagramObject.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/ColorPanel.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/FontPanel.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/Sound.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <functional>

namespace DiagramEditViewInspectorFile {

// The titles and choices passed to the builder are keys into the "DiagramEditor" string table, not
// text to show.
QString text(const char* key)
{
    return Platform::localizedString(QLatin1String(key), QStringLiteral("DiagramEditor"));
}

// Controls start at x = 120. The wide ones are 240 - 120 - 12 = 108 across, so they end at 228 and
// leave the same margin of 12 on the right as the labels have on the left.
constexpr int kWidth = 240;
constexpr int kLabelWidth = 120;
constexpr int kRowHeight = 28;

// Lays out one inspector nib from the top: a title, then rows of a label
// and a control bound to "content.<key>" of the view's controller.
class NibBuilder {
public:
    // Makes the controller and the root view, and connects both to the nib's owner, the inspector
    // view that loads it. The height is fixed here and does not grow with the rows, so adding a
    // row to a nib may need a larger number.
    NibBuilder(Platform::NibContext& nib, const char* title, int height)
        : nib_(nib)
    {
        controller_ = nib.make<Platform::ObjectController>();
        nib.addTopLevelObject(controller_);
        view_ = nib.make<Platform::View>(QRectF(0, 0, kWidth, height));
        nib.addTopLevelObject(view_);
        auto* label = new QLabel(text(title), view_);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setGeometry(12, 10, kWidth - 24, 20);
        // The title covers 10 to 30; the first row starts 8 below it. From here on each row method
        // places its parts at y_ and then moves y_ down.
        y_ = 38;
        nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), view_);
        nib.connectOutlet(nib.owner(), QStringLiteral("proxyObjectController"), controller_);
    }

    Platform::View* view() const { return view_; }
    Platform::ObjectController* controller() const { return controller_; }
    int y() const { return y_; }
    void skip(int height) { y_ += height; }

    // Does not move y_: the calling row method does that once its control stands beside the label.
    // The label runs from 12 to 116, 4 short of the control.
    QLabel* label(const char* title)
    {
        auto* label = new QLabel(text(title), view_);
        label->setGeometry(12, y_ + 3, kLabelWidth - 16, 18);
        return label;
    }
    // The path goes through the controller's content, so "lineColor" becomes "content.lineColor".
    // The controls can therefore be bound while there is no content yet; the objects arrive after
    // the nib is loaded.
    void bind(QObject* control, const QString& binding, const char* key)
    {
        nib_.bind(control, binding, controller_, QStringLiteral("content.") + QLatin1String(key));
    }
    void color(const char* title, const char* key)
    {
        label(title);
        auto* well = new Platform::ColorWell(view_);
        well->setGeometry(kLabelWidth, y_, 44, 22);
        bind(well, Platform::ValueBinding, key);
        y_ += kRowHeight;
    }
    // The range limits only what this control can enter; the objects are not checked against it
    // here.
    void number(const char* title, const char* key, double minimum, double maximum, int decimals)
    {
        label(title);
        auto* spin = new QDoubleSpinBox(view_);
        spin->setGeometry(kLabelWidth, y_, 80, 22);
        spin->setRange(minimum, maximum);
        spin->setDecimals(decimals);
        // Fields with decimals move by a quarter, whole ones by one: the border width steps 0,
        // 0.25, 0.5, the corner radius 0, 1, 2.
        spin->setSingleStep(decimals > 0 ? 0.25 : 1);
        // Without this, typing 12 would first write 1 and then 12 to all selected objects. Now a
        // typed value is sent when Return is pressed or the field loses the focus.
        spin->setKeyboardTracking(false);
        bind(spin, Platform::ValueBinding, key);
        y_ += kRowHeight;
    }
    // The check box carries its own title, so no label is made, and the row is 24 high instead of
    // 28.
    void flag(const char* title, const char* key)
    {
        auto* check = new QCheckBox(text(title), view_);
        check->setGeometry(kLabelWidth - 4, y_, kWidth - kLabelWidth, 20);
        bind(check, Platform::ValueBinding, key);
        y_ += kRowHeight - 4;
    }
    // Not bound to a key: the click only asks the owner to open the font panel, and the chosen
    // font comes back through fontDidChange().
    void fontButton(const char* title)
    {
        label(title);
        auto* button = new QPushButton(text("_DiagramEditorInspector_FontButton"), view_);
        button->setGeometry(kLabelWidth, y_ - 2, 90, 26);
        // The lambda holds a guarded pointer, so a click after the owner is gone does nothing. The
        // cast also lets an owner of another type pass without effect.
        QPointer<QObject> owner = nib_.owner();
        QObject::connect(button, &QPushButton::clicked, button, [owner] {
            if (auto* view = qobject_cast<BaseDiagramEditViewInspectorView*>(owner.data())) view->openFontPanel();
        });
        y_ += kRowHeight + 2;
    }
    void textField(const char* title, const char* key)
    {
        label(title);
        auto* field = new QLineEdit(view_);
        field->setGeometry(kLabelWidth, y_, kWidth - kLabelWidth - 12, 22);
        bind(field, Platform::ValueBinding, key);
        y_ += kRowHeight;
    }
    // What is bound is the index of the entry, not its text. The order of the choices is thus part
    // of the value: in the text inspector 0 is left, 1 center and 2 right, and reordering them
    // would change what a stored number means.
    void choice(const char* title, const char* key, const QList<const char*>& choices)
    {
        label(title);
        auto* popup = new QComboBox(view_);
        popup->setGeometry(kLabelWidth, y_, kWidth - kLabelWidth - 12, 22);
        for (const char* c : choices) popup->addItem(text(c));
        bind(popup, Platform::SelectedIndexBinding, key);
        y_ += kRowHeight;
    }
    // Only makes an empty table of two columns, a check box and a text; the owner gets it through
    // the outlet and fills the rows. A table of height 90 moves y_ by 24 + 90 + 8 = 122.
    QTableWidget* table(const char* title, const char* secondColumn, const QString& outlet, int height)
    {
        auto* heading = new QLabel(text(title), view_);
        heading->setGeometry(12, y_ + 4, kWidth - 24, 18);
        y_ += 24;
        auto* table = new QTableWidget(0, 2, view_);
        table->setGeometry(12, y_, kWidth - 24, height);
        table->setHorizontalHeaderLabels({QString(), text(secondColumn)});
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        table->horizontalHeader()->setStretchLastSection(true);
        table->verticalHeader()->hide();
        // Rows cannot be selected, as the check boxes are the only thing to act on.
        table->setSelectionMode(QAbstractItemView::NoSelection);
        table->setObjectName(outlet);
        nib_.connectOutlet(nib_.owner(), outlet, static_cast<QObject*>(table));
        y_ += height + 8;
        return table;
    }

private:
    Platform::NibContext& nib_;
    Platform::ObjectController* controller_ = nullptr;
    Platform::View* view_ = nullptr;
    int y_ = 0;
};

// The chart itself has nothing to edit here: the nib shows a wrapped note and binds no control,
// though it still gets a controller like the others.
void buildObjectsContainer(Platform::NibContext& nib)
{
    NibBuilder b(nib, "_DiagramEditorInspector_ChartTitle", 80);
    auto* note = new QLabel(text("_DiagramEditorInspector_ChartNote"), b.view());
    note->setWordWrap(true);
    note->setGeometry(12, b.y(), kWidth - 24, 40);
}

// The rows fill 628 of the 660: 38 for the title, eight rows of 28 for colors and numbers, three
// flags of 24, the font row of 30, and tables of 122 and 142. The outlet names of the tables
// belong to DiagramEditViewInspectorPersonObjectView, which fills them.
void buildPerson(Platform::NibContext& nib)
{
    NibBuilder b(nib, "_DiagramEditorInspector_PersonTitle", 660);
    b.color("_DiagramEditorInspector_MaleFill", "maleFillColor");
    b.color("_DiagramEditorInspector_FemaleFill", "femaleFillColor");
    b.color("_DiagramEditorInspector_UnknownFill", "unknownFillColor");
    b.flag("_DiagramEditorInspector_Gradient", "useGradient");
    b.color("_DiagramEditorInspector_BorderColor", "borderColor");
    b.number("_DiagramEditorInspector_BorderWidth", "borderWidth", 0, 20, 2);
    b.number("_DiagramEditorInspector_CornerRadius", "cornerRadius", 0, 50, 0);
    b.color("_DiagramEditorInspector_TextColor", "textColor");
    b.color("_DiagramEditorInspector_LabelColor", "eventLabelColor");
    b.fontButton("_DiagramEditorInspector_Font");
    b.flag("_DiagramEditorInspector_Shadow", "shadow");
    b.flag("_DiagramEditorInspector_ShowPictures", "showPictures");
    b.table("_DiagramEditorInspector_Notes", "_DiagramEditorInspector_NoteColumn", QStringLiteral("notesTableView"), 90);
    b.table("_DiagramEditorInspector_Events", "_DiagramEditorInspector_EventColumn", QStringLiteral("eventsTableView"), 110);
}

// Has no font row, so its view needs no font handling of its own. Six rows of 28 end at 206 of
// 260.
void buildFanPerson(Platform::NibContext& nib)
{
    NibBuilder b(nib, "_DiagramEditorInspector_FanPersonTitle", 260);
    b.color("_DiagramEditorInspector_MaleFill", "maleFillColor");
    b.color("_DiagramEditorInspector_FemaleFill", "femaleFillColor");
    b.color("_DiagramEditorInspector_UnknownFill", "unknownFillColor");
    b.color("_DiagramEditorInspector_EmptyFill", "emptyFillColor");
    b.color("_DiagramEditorInspector_BorderColor", "borderColor");
    b.number("_DiagramEditorInspector_BorderWidth", "borderWidth", 0, 20, 2);
}

void buildTimelinePerson(Platform::NibContext& nib)
{
    NibBuilder b(nib, "_DiagramEditorInspector_TimelinePersonTitle", 200);
    b.color("_DiagramEditorInspector_MaleBar", "maleColor");
    b.color("_DiagramEditorInspector_FemaleBar", "femaleColor");
    b.color("_DiagramEditorInspector_TextColor", "textColor");
    b.color("_DiagramEditorInspector_BarTextColor", "barTextColor");
}

void buildGrid(Platform::NibContext& nib)
{
    NibBuilder b(nib, "_DiagramEditorInspector_GridTitle", 220);
    b.color("_DiagramEditorInspector_GridLine", "lineColor");
    b.color("_DiagramEditorInspector_DecadeLine", "decadeLineColor");
    b.color("_DiagramEditorInspector_Band", "bandColor");
    b.color("_DiagramEditorInspector_TextColor", "textColor");
    b.color("_DiagramEditorInspector_CurrentYear", "currentYearColor");
}

// The width starts at 0.25, not 0 as for borders, so this control cannot make a line vanish.
void buildLine(Platform::NibContext& nib)
{
    NibBuilder b(nib, "_DiagramEditorInspector_LineTitle", 120);
    b.color("_DiagramEditorInspector_LineColor", "lineColor");
    b.number("_DiagramEditorInspector_LineWidth", "lineWidth", 0.25, 20, 2);
}

// The font button works because DiagramEditViewInspectorTextObjectView overrides initialFont() and
// fontDidChange(); with the base versions a font change would only beep.
void buildText(Platform::NibContext& nib)
{
    NibBuilder b(nib, "_DiagramEditorInspector_TextTitle", 190);
    b.textField("_DiagramEditorInspector_Text", "text");
    b.choice("_DiagramEditorInspector_Alignment", "alignment",
             {"_DiagramEditorInspector_AlignLeft", "_DiagramEditorInspector_AlignCenter", "_DiagramEditorInspector_AlignRight"});
    b.color("_DiagramEditorInspector_TextColor", "textColor");
    b.fontButton("_DiagramEditorInspector_Font");
}

using Factory = std::function<BaseDiagramEditViewInspectorView*()>;

// Maps the names returned by classForInspectorView() to constructors. A new inspector needs an
// entry here and one under the same name in registerNibs(); a name not found here leaves the panel
// blank.
const QHash<QString, Factory>& factories()
{
    static const QHash<QString, Factory> all{
        {QStringLiteral("DiagramEditViewInspectorObjectsContainerView"), [] { return new DiagramEditViewInspectorObjectsContainerView; }},
        {QStringLiteral("DiagramEditViewInspectorPersonObjectView"), [] { return new DiagramEditViewInspectorPersonObjectView; }},
        {QStringLiteral("DiagramEditViewInspectorFanPersonObjectView"), [] { return new DiagramEditViewInspectorFanPersonObjectView; }},
        {QStringLiteral("DiagramEditViewInspectorTimelinePersonObject"), [] { return new DiagramEditViewInspectorTimelinePersonObject; }},
        {QStringLiteral("DiagramEditViewInspectorGridObjectView"), [] { return new DiagramEditViewInspectorGridObjectView; }},
        {QStringLiteral("DiagramEditViewInspectorLineObjectView"), [] { return new DiagramEditViewInspectorLineObjectView; }},
        {QStringLiteral("DiagramEditViewInspectorTextObjectView"), [] { return new DiagramEditViewInspectorTextObjectView; }},
    };
    return all;
}

// Key in each note or event entry that holds the state of its check box.
const QString kEnabledKey = QStringLiteral("enabled");

} // namespace DiagramEditViewInspectorFile

// ---------------------------------------------------------------- proxy

DiagramEditViewInspectorProxy::DiagramEditViewInspectorProxy(const QList<Platform::ObjectRef>& objects)
    : observationOwner_(std::make_unique<QObject>())
{
    // With no objects object_ stays null: reads then give an invalid value and writes do nothing.
    if (objects.isEmpty()) return;
    object_ = objects.first();
    // The first object speaks for the group. For A, B and C, object_ is A and the others are B and
    // C, so otherObjectsRepresentedCount() is 0 exactly when a single object is shown.
    if (objects.size() >= 2) otherObjects_ = objects.mid(1);
}

DiagramEditViewInspectorProxy::~DiagramEditViewInspectorProxy()
{
    // Ends the forwarding observations before the proxy goes.
    if (object_) object_->removeObserver(observationOwner_.get());
}

// The list can hold any kind of object, so the cast picks out the diagram objects and passes over
// the rest.
void DiagramEditViewInspectorProxy::callPropertiesDidChangeToAllObjects()
{
    if (auto* first = dynamic_cast<BaseDiagramObject*>(object_.get())) first->objectPropertiesDidChange();
    for (const Platform::ObjectRef& other : otherObjects_)
        if (auto* object = dynamic_cast<BaseDiagramObject*>(other.get())) object->objectPropertiesDidChange();
}

// Several objects with different values show the first one's. Reading has a side effect: it starts
// forwarding the first object's changes of this key, so a control that has read a value also
// learns when it changes elsewhere.
QVariant DiagramEditViewInspectorProxy::valueForKey(const QString& key) const
{
    if (!object_) return QVariant();
    forwardChangesOfKey(key);
    return object_->valueForKey(key);
}

// With automatic notices a write through the proxy would be announced twice, once for the proxy
// and once through the forwarding.
bool DiagramEditViewInspectorProxy::automaticallyNotifiesObserversForKey(const QString&) const
{
    // The first object's own notices are forwarded instead.
    return false;
}

// Gives every object the same value, whatever it had before. Forwarding is set up before the
// write, so that this very change is announced even if the key was never read.
void DiagramEditViewInspectorProxy::applyValueForKey(const QVariant& value, const QString& key)
{
    if (!object_) return;
    forwardChangesOfKey(key);
    object_->setValueForKey(value, key);
    for (const Platform::ObjectRef& other : otherObjects_) other->setValueForKey(value, key);
}

// Observes each key of the first object once at most; without the check each read would add
// another observer and multiply the notices. The other objects are not observed, so a change made
// to one of them alone is not announced.
void DiagramEditViewInspectorProxy::forwardChangesOfKey(const QString& key) const
{
    if (forwardedKeys_.contains(key)) return;
    forwardedKeys_.append(key);
    // Called from the const valueForKey(), while sending notices needs a non-const proxy. The
    // lambda keeps this bare pointer, which is why the destructor must end the observations.
    auto* self = const_cast<DiagramEditViewInspectorProxy*>(this);
    object_->addObserver(observationOwner_.get(), key, 0,
                         [self, key](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                             // Both calls come together, from inside the first object's own
                             // notice, to pass it on as a change of the proxy.
                             self->willChangeValueForKey(key);
                             self->didChangeValueForKey(key);
                         });
}

// ---------------------------------------------------------------- base view

BaseDiagramEditViewInspectorView::BaseDiagramEditViewInspectorView(const QRectF& frame, QWidget* parent)
    : NibLoadingView(frame, parent)
{
    // The nibs must be known before initWithSuperview() loads one of them, so the constructor sees
    // to it.
    registerNibs();
}

BaseDiagramEditViewInspectorView::~BaseDiagramEditViewInspectorView() = default;

// Reached through the nib's outlet. An object of another type leaves the controller null, a case
// the users of proxyObjectController() check for.
void BaseDiagramEditViewInspectorView::setProxyObjectController(QObject* controller)
{
    proxyObjectController_ = dynamic_cast<Platform::ObjectController*>(controller);
}

DiagramEditViewInspectorProxy* BaseDiagramEditViewInspectorView::proxy() const
{
    if (!proxyObjectController_) return nullptr;
    return Platform::objectFromVariant<DiagramEditViewInspectorProxy>(proxyObjectController_->content());
}

// The answer of inspectors without a font, such as those for lines and grids. Views that have one
// override this together with initialFont().
void BaseDiagramEditViewInspectorView::fontDidChange()
{
    Platform::beep();
}

// Only brings the panel forward. It already shows the selection's font, set when the view was
// made, and a choice in it returns by way of the edit view's "fontDidChange" notice.
void BaseDiagramEditViewInspectorView::openFontPanel(QObject*)
{
    Platform::FontPanel::sharedFontPanel()->orderFront();
}

void BaseDiagramEditViewInspectorView::nibDidLoad()
{
    if (showsAlphaInColorPanel()) Platform::ColorPanel::sharedColorPanel()->setShowsAlpha(true);
}

// Runs for each inspector made, so names already registered are skipped; the first one registers
// them all. The names are the same as in factories().
void BaseDiagramEditViewInspectorView::registerNibs()
{
    using namespace DiagramEditViewInspectorFile;
    static const QList<std::pair<QString, void (*)(Platform::NibContext&)>> nibs{
        {QStringLiteral("DiagramEditViewInspectorObjectsContainerView"), buildObjectsContainer},
        {QStringLiteral("DiagramEditViewInspectorPersonObjectView"), buildPerson},
        {QStringLiteral("DiagramEditViewInspectorFanPersonObjectView"), buildFanPerson},
        {QStringLiteral("DiagramEditViewInspectorTimelinePersonObject"), buildTimelinePerson},
        {QStringLiteral("DiagramEditViewInspectorGridObjectView"), buildGrid},
        {QStringLiteral("DiagramEditViewInspectorLineObjectView"), buildLine},
        {QStringLiteral("DiagramEditViewInspectorTextObjectView"), buildText},
    };
    for (const auto& [name, builder] : nibs)
        if (!Platform::Nib::hasNib(name)) Platform::Nib::registerNib(name, builder);
}

// ---------------------------------------------------------------- person view

DiagramEditViewInspectorPersonObjectView::~DiagramEditViewInspectorPersonObjectView()
{
    // The callback added in nibDidLoad() uses this view and must not run after it is gone.
    if (proxyObjectController()) proxyObjectController()->removeObserver(this);
}

// An object that is not a table gives null, and the loops over the tables skip null ones.
void DiagramEditViewInspectorPersonObjectView::setNotesTableView(QObject* table)
{
    notesTableView_ = qobject_cast<QTableWidget*>(table);
}

void DiagramEditViewInspectorPersonObjectView::setEventsTableView(QObject* table)
{
    eventsTableView_ = qobject_cast<QTableWidget*>(table);
}

// The proxy becomes the content only after the nib is loaded. The observer of "content" is
// therefore what fills the tables, and it empties them again when the content is cleared before
// the view goes.
void DiagramEditViewInspectorPersonObjectView::nibDidLoad()
{
    BaseDiagramEditViewInspectorView::nibDidLoad();
    if (proxyObjectController())
        proxyObjectController()->addObserver(this, QStringLiteral("content"), 0,
                                             [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                                                 reloadTables();
                                             });
    const QList<std::pair<QTableWidget*, QString>> tables{{notesTableView_, QStringLiteral("noteInfoDictionaries")},
                                                          {eventsTableView_, QStringLiteral("eventInfoDictionaries")}};
    for (const auto& [table, key] : tables) {
        if (!table) continue;
        // The lambda runs long after this loop and its local list have ended, so it needs its own
        // copies of the key and the table pointer.
        const QString listKey = key;
        QTableWidget* t = table;
        connect(table, &QTableWidget::itemChanged, this, [this, t, listKey](QTableWidgetItem* item) { tableItemChanged(t, listKey, item); });
    }
    reloadTables();
}

// Rebuilds both tables from the lists of the one box shown. Row n stands for entry n of the list,
// and tableItemChanged() relies on that order.
void DiagramEditViewInspectorPersonObjectView::reloadTables()
{
    DiagramEditViewInspectorProxy* content = proxy();
    // The tables list one box's entries; several boxes have no common list.
    const bool single = content && content->object() && content->otherObjectsRepresentedCount() == 0;
    const QList<std::tuple<QTableWidget*, QString, QString>> tables{
        {notesTableView_, QStringLiteral("noteInfoDictionaries"), QStringLiteral("text")},
        {eventsTableView_, QStringLiteral("eventInfoDictionaries"), QStringLiteral("localizedEventTypeString")}};
    // Setting items makes the table emit itemChanged; the flag keeps tableItemChanged() from
    // taking that for a click and writing the entries back.
    reloading_ = true;
    for (const auto& [table, listKey, textKey] : tables) {
        if (!table) continue;
        // For several boxes, or none, the list is empty, which sets the row count to 0 and clears
        // what was there.
        const QVariantList entries = single ? content->valueForKey(listKey).toList() : QVariantList();
        table->setRowCount(int(entries.size()));
        for (int row = 0; row < entries.size(); ++row) {
            const QVariantMap entry = entries[row].toMap();
            auto* enabled = new QTableWidgetItem;
            // The box can be ticked but its cell not edited; the text cell below can be neither.
            // An entry without the "enabled" key counts as unticked.
            enabled->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            enabled->setCheckState(entry.value(DiagramEditViewInspectorFile::kEnabledKey).toBool() ? Qt::Checked : Qt::Unchecked);
            table->setItem(row, 0, enabled);
            auto* label = new QTableWidgetItem(entry.value(textKey).toString());
            label->setFlags(Qt::ItemIsEnabled);
            table->setItem(row, 1, label);
        }
    }
    reloading_ = false;
}

// Writes one tick back to the box. The property is a whole list, so the list is read, one entry
// changed and all of it set again: unticking row 2 of the events turns "enabled" of entry 2 to
// false and leaves the other entries as they were.
void DiagramEditViewInspectorPersonObjectView::tableItemChanged(QTableWidget* table, const QString& key, QTableWidgetItem* item)
{
    if (reloading_ || !item || item->column() != 0) return;
    DiagramEditViewInspectorProxy* content = proxy();
    if (!content || !content->object() || content->otherObjectsRepresentedCount() != 0) return;
    QVariantList entries = content->object()->valueForKey(key).toList();
    const int row = table->row(item);
    // The list is read afresh and may be shorter than the table was when filled.
    if (row < 0 || row >= entries.size()) return;
    QVariantMap entry = entries[row].toMap();
    const bool enabled = item->checkState() == Qt::Checked;
    // itemChanged comes for any change of an item, not just its tick. If the state already matches
    // there is nothing to write.
    if (entry.value(DiagramEditViewInspectorFile::kEnabledKey).toBool() == enabled) return;
    entry.insert(DiagramEditViewInspectorFile::kEnabledKey, enabled);
    entries[row] = entry;
    // A table change set off by the write itself must not be written back in turn.
    reloading_ = true;
    content->object()->setValueForKey(entries, key);
    reloading_ = false;
    // Told after the write, so the box reacts to the new list.
    content->callPropertiesDidChangeToAllObjects();
}

// The font of the first selected box, used to preset the font panel and as the base for
// conversions.
std::optional<QFont> DiagramEditViewInspectorPersonObjectView::initialFont() const
{
    if (!proxyObjectController()) return std::nullopt;
    const QVariant font = proxyObjectController()->valueForKeyPath(QStringLiteral("content.baseFont"));
    // While there is no content the value is invalid, and value<QFont>() would turn that into a
    // default font that looks like a real one.
    if (font.typeId() != QMetaType::QFont) return std::nullopt;
    return font.value<QFont>();
}

// The panel converts the first box's font, and the result goes through the proxy to all selected
// boxes. If they had 12 and 18 points, both end up with the converted font of the first.
void DiagramEditViewInspectorPersonObjectView::fontDidChange()
{
    const std::optional<QFont> font = initialFont();
    if (!font) return;
    const QFont converted = Platform::FontPanel::sharedFontPanel()->panelConvertFont(*font);
    proxyObjectController()->setValueForKeyPath(converted, QStringLiteral("content.baseFont"));
}

// ---------------------------------------------------------------- text view

std::optional<QFont> DiagramEditViewInspectorTextObjectView::initialFont() const
{
    // As in the person view, but text objects keep their font under "font" instead of "baseFont".
    if (!proxyObjectController()) return std::nullopt;
    const QVariant font = proxyObjectController()->valueForKeyPath(QStringLiteral("content.font"));
    if (font.typeId() != QMetaType::QFont) return std::nullopt;
    return font.value<QFont>();
}

// All selected text objects get the converted font of the first; without a readable font nothing
// is written.
void DiagramEditViewInspectorTextObjectView::fontDidChange()
{
    const std::optional<QFont> font = initialFont();
    if (!font) return;
    const QFont converted = Platform::FontPanel::sharedFontPanel()->panelConvertFont(*font);
    proxyObjectController()->setValueForKeyPath(converted, QStringLiteral("content.font"));
}

// ---------------------------------------------------------------- inspector

DiagramEditViewInspector::DiagramEditViewInspector(const QRectF& frame, QWidget* parent)
    : Platform::View(frame, parent)
{
}

DiagramEditViewInspector::~DiagramEditViewInspector()
{
    stopObserving();
}

// Can be called at any time, also twice: without an owner object nothing is being observed. One
// owner serves both observations, so removing it from the edit view and from the notification
// center ends them both. If the edit view is already gone, only the center is left to tell.
void DiagramEditViewInspector::stopObserving()
{
    if (!observationOwner_) return;
    if (editView_) editView_->removeObserver(observationOwner_.get());
    Platform::NotificationCenter::defaultCenter().removeObserver(observationOwner_.get());
    observationOwner_.reset();
}

void DiagramEditViewInspector::awakeFromNib()
{
    // Ends earlier observations first, so that a second call does not handle each selection change
    // twice.
    stopObserving();
    if (!editView_) return;
    observationOwner_ = std::make_unique<QObject>();
    editView_->addObserver(observationOwner_.get(), DiagramEditView::SelectedObjectsKey, 0,
                           [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                               selectedObjectsChanged();
                           });
    // Passing the edit view as the sender limits this to its own font notices; another open editor
    // does not change this panel.
    Platform::NotificationCenter::defaultCenter().addObserver(
        observationOwner_.get(), DiagramEditView::FontDidChangeNotification,
        QVariant::fromValue(static_cast<QObject*>(editView_.data())), [this](const Platform::Notification&) { fontDidChange(); });
    // The observer reports only later changes, so the panel is filled once by hand for the
    // selection as it stands.
    selectedObjectsChanged();
}

// One view can serve the selection only if all objects name the same class. Two person boxes give
// the person view; a person box and a line give an empty name, and so does an empty list.
QString DiagramEditViewInspector::inspectorViewClassForObjects(const QList<BaseDiagramObject*>& objects)
{
    QString common;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const QString className = objects[i]->classForInspectorView();
        if (i == 0) common = className;
        else if (className != common) return QString();
    }
    return common;
}

// The new view has no parent yet and belongs to the caller, which must place it or delete it.
BaseDiagramEditViewInspectorView* DiagramEditViewInspector::newInspectorViewOfClass(const QString& className)
{
    const auto& factories = DiagramEditViewInspectorFile::factories();
    const auto it = factories.constFind(className);
    return it == factories.constEnd() ? nullptr : (*it)();
}

void DiagramEditViewInspector::selectedObjectsChanged()
{
    if (!editView_) return;
    const QList<BaseDiagramObject*> selected = editView_->selectedObjectsList();
    if (selected.isEmpty()) {
        // The chart itself.
        DiagramObjectsContainer* container = editView_->objectsContainer();
        QList<Platform::ObjectRef> objects;
        if (container) objects.append(Platform::ObjectRef(container));
        // Without a chart the empty name is still passed on, because that call also takes the old
        // view away.
        instantiateViewForClass(container ? QStringLiteral("DiagramEditViewInspectorObjectsContainerView") : QString(), objects);
        return;
    }
    QList<Platform::ObjectRef> objects;
    for (BaseDiagramObject* object : selected) objects.append(Platform::ObjectRef(object));
    instantiateViewForClass(inspectorViewClassForObjects(selected), objects);
}

// Always removes the old view, even when the new class is the same, so no binding stays tied to
// objects that have left the selection. An empty or unknown name ends there and leaves the panel
// blank.
void DiagramEditViewInspector::instantiateViewForClass(const QString& className, const QList<Platform::ObjectRef>& objects)
{
    if (currentView_) {
        // Bindings let go of the objects before the view goes.
        if (Platform::ObjectController* controller = currentView_->proxyObjectController())
            controller->setContent(QVariant());
        BaseDiagramEditViewInspectorView* old = currentView_.data();
        // Cleared before the view is taken down, so that anything reaching fontDidChange()
        // meanwhile finds no view.
        currentView_.clear();
        old->removeFromSuperview();
        // Deleted later, not at once: the call may have started in a signal from one of the view's
        // own controls, which must still be there when it returns.
        old->deleteLater();
    }
    if (className.isEmpty()) return;
    BaseDiagramEditViewInspectorView* view = newInspectorViewOfClass(className);
    if (!view) return;
    view->initWithSuperview(this);
    // Without its nib the view has no controls or controller, so it is dropped before it becomes
    // the current one.
    if (!view->nibHasBeenLoaded()) {
        delete view;
        return;
    }
    currentView_ = view;
    if (Platform::ObjectController* controller = view->proxyObjectController())
        controller->setContent(Platform::toVariant(Platform::make<DiagramEditViewInspectorProxy>(objects)));
    // Must follow setContent(), since initialFont() reads the font through the content. Views
    // without a font leave the panel as it was.
    if (const std::optional<QFont> font = view->initialFont())
        Platform::FontPanel::sharedFontPanel()->setPanelFont(*font, false);
}

// With a blank panel the font change is dropped silently; the beep is for a view that has no font.
void DiagramEditViewInspector::fontDidChange()
{
    if (currentView_) currentView_->fontDidChange();
}

// The order matters: the edge strip is translucent, from 10% black to clear over a width of 4, and
// has to lie on the finished background.
void DiagramEditViewInspector::drawRect(const QRectF&)
{
    const QRectF bounds = this->bounds();
    Platform::Drawing::fillRectWithGradient(bounds, QColor::fromRgbF(0.95, 0.95, 0.95), QColor::fromRgbF(0.70, 0.70, 0.70), -90);
    // A shadow against the edit view along the left edge.
    Platform::Drawing::fillRectWithGradient(QRectF(bounds.x(), bounds.y(), 4, bounds.height()), QColor::fromRgbF(0, 0, 0, 0.1),
                                            QColor::fromRgbF(0, 0, 0, 0), 0);
}

#include "moc_DiagramEditViewInspector.cpp"
