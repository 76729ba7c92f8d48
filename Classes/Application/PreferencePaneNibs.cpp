/*
 * Builds the contents of the preference panes in code and registers the builders under their nib
 * names. A builder creates a PaneLayout, which makes the content view and the user-defaults
 * controller and gives the view to the nib's owner; it then places controls at fixed positions and
 * binds them to settings by key. Buttons reach the owner through a method looked up by name, and
 * controls the owner must fill itself are connected to it as outlets. Colours take another path:
 * PreferenceColorWell reads, writes and observes its setting directly, without the controller.
 */
#include "Classes/Application/PreferencePaneNibs.h"

#include "OrvantaCore/Drawing/CommonColorsHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_ColorsHelper.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/UserDefaultsController.h"
#include "Platform/UI/View.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpinBox>

#include <functional>

// ---------------------------------------------------------------------------
// PreferenceColorWell

namespace PreferencePaneNibsFile {

// The colour of a colour setting: its stored colour, else its standard one.
QColor colorOfSetting(const QString& key)
{
    // Stored text that yields no valid colour is passed over like a missing one, and gray stands
    // in when the key has no standard colour either, so callers can rely on a valid result.
    const QColor stored = VLDrawing_ColorsHelper::plattformColorFromString(
        Platform::UserDefaults::standardUserDefaults()->stringForKey(key));
    if (stored.isValid()) return stored;
    const QColor standard = CommonColorsHelper::standardColorForKey(key);
    return standard.isValid() ? standard : QColor(Qt::gray);
}

} // namespace PreferencePaneNibsFile

PreferenceColorWell::PreferenceColorWell(const QString& settingsKey, QWidget* parent)
    : QAbstractButton(parent)
    , key_(settingsKey)
    , defaults_(Platform::UserDefaults::standardUserDefaults())
{
    setObjectName(settingsKey);
    setCursor(Qt::PointingHandCursor);
    // Keyboard focus only: clicking the well does not take the focus from another control, while
    // Tab still reaches it and brings up the ring drawn in paintEvent().
    setFocusPolicy(Qt::TabFocus);
    readSetting();
    // Keeps the swatch right when the setting is changed elsewhere. The handler ignores the value
    // it is handed and reads the setting again, so a removed or unusable value falls back to the
    // standard colour in the same way as at the start.
    observation_ = defaults_->addObserver(
        this, key_, Platform::KeyValueObservingOptionNew,
        [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) { readSetting(); });
    connect(this, &QAbstractButton::clicked, this, [this] { chooseColor(); });
}

PreferenceColorWell::~PreferenceColorWell()
{
    // The handler captures this well, so it has to be removed before the well is gone; a later
    // change of the setting would otherwise call into a destroyed object.
    defaults_->removeObserver(observation_);
    // The dialog is made a child of the window, not of the well, so it would not be deleted along
    // with the well.
    delete dialog_.data();
}

void PreferenceColorWell::readSetting()
{
    color_ = PreferencePaneNibsFile::colorOfSetting(key_);
    // Only schedules the repaint, so when setColor() and the observer both lead here for one
    // change, the requests can be merged into one paint.
    QWidget::update();
}

void PreferenceColorWell::setColor(const QColor& color)
{
    // An invalid colour leaves the stored one untouched.
    if (!color.isValid()) return;
    Platform::UserDefaults::standardUserDefaults()->setObject(VLDrawing_ColorsHelper::stringFromPlattformColor(color),
                                                              key_);
    // Reading the setting back shows the colour as its stored text gives it, and does not depend
    // on the observer having been told first.
    readSetting();
}

void PreferenceColorWell::chooseColor()
{
    // One dialog for a well at a time: a second click brings the open one to the front.
    if (dialog_) {
        dialog_->raise();
        return;
    }
    // Not modal: the colour is applied as soon as it is chosen.
    auto* dialog = new QColorDialog(color_, window());
    dialog->setOption(QColorDialog::DontUseNativeDialog, true);
    // Closing deletes the dialog, so the next one is made anew and starts from the colour the well
    // has by then.
    dialog->setAttribute(Qt::WA_DeleteOnClose, true);
    // colorSelected comes only when the dialog is accepted, so cancelling changes nothing. open()
    // below returns at once, which is why the choice is handled here and not after the call.
    connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor& chosen) { setColor(chosen); });
    dialog_ = dialog;
    dialog->open();
}

void PreferenceColorWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The half-pixel inset puts the one-pixel outline on pixel centres; on whole coordinates
    // antialiasing would spread it over two rows of pixels. A well of 64 by 26 gets an outline
    // from 0.5 to 63.5 across and from 0.5 to 25.5 down.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath bezel;
    bezel.addRoundedRect(outer, 4, 4);
    painter.fillPath(bezel, isDown() ? QColor(208, 208, 208) : QColor(246, 246, 246));
    painter.setPen(QPen(QColor(0, 0, 0, 70), 1));
    painter.drawPath(bezel);
    // Five further pixels on each side keep a rim of the bezel visible, so the pressed state can
    // be seen whatever the colour. For the 64 by 26 well the swatch is 53 by 15.
    const QRectF swatch = outer.adjusted(5, 5, -5, -5);
    painter.fillRect(swatch, color_);
    painter.setPen(QPen(QColor(0, 0, 0, 90), 1));
    painter.drawRect(swatch);
    // Drawn last, over the thin outline, since the wider ring follows the same path and would
    // otherwise be crossed by it.
    if (hasFocus()) {
        painter.setPen(QPen(QColor(60, 130, 230, 160), 2));
        painter.drawPath(bezel);
    }
}

// ---------------------------------------------------------------------------
// The nibs

namespace PreferencePaneNibsFile {

constexpr int PaneWidth = 660;
constexpr int LabelLeft = 20;
constexpr int LabelWidth = 180;
// Comes to 210, which leaves 430 for a control that keeps a margin of 20 at the right edge of the
// pane.
constexpr int ControlLeft = LabelLeft + LabelWidth + 10;
constexpr int RowHeight = 26;

// A nib's text: its string table is named after the nib.
QString nibText(const QString& table, const QString& key, const QString& english)
{
    // A lookup that gives back the key itself is taken to mean that the table has no such text,
    // and the English wording is used. A translation must therefore differ from its key to be
    // shown.
    const QString found = Platform::localizedStringFromTable(key, table);
    return found == key ? english : found;
}

// Lays a pane's controls out top down (Qt's coordinates inside the content
// view, which keeps its own frame) and binds them through one user-defaults
// controller whose initial values stand for settings not written yet.
class PaneLayout {
public:
    // Needed only while a builder runs: the controls belong to the content view, and the signal
    // handlers made below do not refer back to this object. That is why the builders can keep it
    // as a local variable.
    PaneLayout(Platform::NibContext& nib, int height, const QVariantMap& initialValues)
        : nib_(nib)
        , table_(Platform::Nib::canonicalName(nib.nibName()))
    {
        content_ = nib.make<Platform::View>(QRectF(0, 0, PaneWidth, height));
        content_->setObjectName(table_);
        // The content view is the controller's parent, so the controller lives as long as the view
        // whose controls are bound to it.
        defaults_ = new Platform::UserDefaultsController(nullptr, initialValues, content_);
        nib.add(defaults_);
        nib.addTopLevelObject(content_);
        // The owner receives the view under the outlet name "contentView" before any control is in
        // it; the controls added later appear in the same view.
        nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content_);
    }

    Platform::View* content() const { return content_; }
    QString text(const QString& key, const QString& english) const { return nibText(table_, key, english); }

    static QFont font() { return Platform::Fonts::systemFontOfSize(13); }
    static QFont smallFont() { return Platform::Fonts::systemFontOfSize(11); }

    // The common path for the controls of a pane: the content view becomes the parent and so the
    // owner, and the widget is registered with the nib before a binding or an action is attached.
    // The normal font is set here, so a caller that wants another one must set it afterwards, as
    // note() and heading() do. The widget comes back with its own type, so callers can go on
    // configuring it.
    template <class T>
    T* add(T* widget, const QRect& geometry, const QString& name)
    {
        widget->setParent(content_);
        widget->setObjectName(name);
        widget->setFont(font());
        widget->setGeometry(geometry);
        nib_.add(widget);
        return widget;
    }

    // A row's label, right aligned against the controls' column.
    QLabel* rowLabel(int top, const QString& key, const QString& english)
    {
        // The key of the text serves as the object name too, so the label keeps the same name in
        // all languages.
        auto* label = add(new QLabel(text(key, english)), QRect(LabelLeft, top, LabelWidth, RowHeight), key);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    }
    QLabel* label(const QRect& geometry, const QString& key, const QString& english, Qt::Alignment alignment)
    {
        auto* label = add(new QLabel(text(key, english)), geometry, key);
        label->setAlignment(alignment);
        return label;
    }
    // A small grey explanation under a control; wraps.
    QLabel* note(const QRect& geometry, const QString& key, const QString& english)
    {
        QLabel* note = label(geometry, key, english, Qt::AlignLeft | Qt::AlignTop);
        // Replaces the normal font that add() has set; done earlier, it would be overwritten.
        note->setFont(smallFont());
        note->setWordWrap(true);
        // A changed copy is set back, so only the text colour differs and the other roles stay as
        // the widget had them.
        QPalette palette = note->palette();
        palette.setColor(QPalette::WindowText, QColor(110, 110, 110));
        note->setPalette(palette);
        return note;
    }
    QLabel* heading(const QRect& geometry, const QString& key, const QString& english)
    {
        QLabel* heading = label(geometry, key, english, Qt::AlignLeft | Qt::AlignVCenter);
        heading->setFont(Platform::Fonts::boldSystemFontOfSize(13));
        return heading;
    }

    // Without a settings key the box is left unbound, for a state that does not live in the user
    // defaults; the statistics box is made this way. The caller must then see to it that the box
    // is set and read.
    QCheckBox* checkBox(int left, int top, int width, const QString& key, const QString& english,
                        const QString& settingsKey = QString())
    {
        auto* box = add(new QCheckBox(text(key, english)), QRect(left, top, width, RowHeight), key);
        if (!settingsKey.isEmpty()) bindSetting(box, Platform::ValueBinding, settingsKey);
        return box;
    }

    // A pop-up of titled items, each standing for a number stored under settingsKey.
    QComboBox* popUp(const QRect& geometry, const QString& name, const QList<QPair<QString, qint64>>& items,
                     const QString& settingsKey)
    {
        auto* box = add(new QComboBox, geometry, name);
        // The number travels as the item's data, apart from its position: the first picture
        // quality stands for 300, not for index 0. Items can thus be reordered or retitled without
        // changing what a stored setting means.
        for (const auto& [title, tag] : items) box->addItem(title, QVariant::fromValue<qint64>(tag));
        bindSetting(box, Platform::SelectedTagBinding, settingsKey);
        return box;
    }

    QSpinBox* numberField(const QRect& geometry, int minimum, int maximum, const QString& settingsKey)
    {
        // A number field has no title of its own, so the settings key becomes its object name.
        auto* spin = add(new QSpinBox, geometry, settingsKey);
        // The range has to be set before the binding. A new QSpinBox goes only up to 99 and cuts
        // larger values, so a stored interval of 120 that arrived first would turn into 99.
        spin->setRange(minimum, maximum);
        spin->setAlignment(Qt::AlignRight);
        bindSetting(spin, Platform::ValueBinding, settingsKey);
        return spin;
    }

    QPushButton* button(const QRect& geometry, const QString& key, const QString& english, const char* action)
    {
        auto* button = add(new QPushButton(text(key, english)), geometry, key);
        // In a dialog push buttons are auto-default, and pressing Return could set off an action
        // such as a reset by accident.
        button->setAutoDefault(false);
        connectAction(button, action);
        return button;
    }

    // The button sends action (a Q_INVOKABLE taking the sender) to the owner.
    void connectAction(QAbstractButton* button, const char* action)
    {
        QObject* owner = nib_.owner();
        if (!owner || !action) return;
        // The lookup needs the full signature: "resetColors" is searched for as
        // "resetColors(QObject*)". An owner that lacks the method, or declares it without
        // Q_INVOKABLE or as something other than a slot or signal, gets no connection, and the
        // button does nothing when clicked. Renaming such a method therefore means changing the
        // text in the builder as well, since the compiler does not compare them.
        const QByteArray signature = QByteArray(action) + "(QObject*)";
        if (owner->metaObject()->indexOfMethod(signature.constData()) < 0) return;
        QPointer<QObject> target(owner);
        // A copy of the name, so the handler does not depend on how long the caller's text lives.
        const QByteArray name(action);
        // With the owner as context the connection ends when the owner is destroyed, and the
        // guarded pointer is checked again before the call. The button itself is passed as the
        // sender, which lets a method act on it, as resetAllWarnings() does when it disables its
        // button.
        QObject::connect(button, &QAbstractButton::clicked, owner, [target, button, name] {
            if (target)
                QMetaObject::invokeMethod(target.data(), name.constData(), Qt::DirectConnection,
                                          Q_ARG(QObject*, button));
        });
    }

    // The controller offers the settings under "values", so AutoSaveActive is bound as
    // "values.AutoSaveActive". One control may be bound more than once: the auto-save interval
    // takes its value from one setting and its enabled state from another.
    void bindSetting(QObject* control, const QString& binding, const QString& settingsKey)
    {
        nib_.bind(control, binding, defaults_, QStringLiteral("values.") + settingsKey);
    }

    Platform::NibContext& nib() { return nib_; }

private:
    // A reference only, so the nib context must outlive the layout; it does in the builders, which
    // receive it as their argument.
    Platform::NibContext& nib_;
    QString table_;
    Platform::View* content_ = nullptr;
    Platform::UserDefaultsController* defaults_ = nullptr;
};

// The width a check box needs for its title.
int fittingWidth(QWidget* widget)
{
    return widget->sizeHint().width();
}

// The rows form groups: a label on the left stands beside the first control of its group, and the
// rows below it without a label belong to the same group. The tops are written out as numbers, so
// a row put in between means moving what follows and raising the height of the pane.
void buildGeneral(Platform::NibContext& nib)
{
    // Each setting bound in this pane has its entry here, and a new one should get one too, so
    // that its control shows a definite state before anything is stored. Until then, for example,
    // automatic saving is off and its interval shows 10. The numbers are qint64, the type popUp()
    // gives its items.
    PaneLayout pane(nib, 440,
                    {{QStringLiteral("startupAction"), qint64(0)},
                     {QStringLiteral("reopenStartupWindowOnLastDocumentClose"), true},
                     {QStringLiteral("AutoSaveActive"), false},
                     {QStringLiteral("AutoSaveInterval"), qint64(10)},
                     {QStringLiteral("CreateAutomaticBackups"), true},
                     {QStringLiteral("AutoCompletitionEnabled"), true},
                     {QStringLiteral("automaticallyAddLastNamesToInsertedChildrenAndParents"), true},
                     {QStringLiteral("automaticallyAddLastNamesToInsertedPartners"), true},
                     {QStringLiteral("showHelpTextInEmptyList"), true},
                     {QStringLiteral("useContextSpecificWindowTintColor"), true}});
    const int wide = PaneWidth - ControlLeft - 20;

    pane.rowLabel(18, QStringLiteral("_StartupLabel"), QStringLiteral("At launch:"));
    // What is stored is the number beside each title, so the numbers 0 to 2 must keep their
    // meaning when items are added or moved.
    pane.popUp(QRect(ControlLeft, 18, 260, RowHeight), QStringLiteral("startupActionPopUp"),
               {{pane.text(QStringLiteral("_StartupShowChooser"), QStringLiteral("Show the list of trees")), 0},
                {pane.text(QStringLiteral("_StartupReopenLast"), QStringLiteral("Open the most recent tree")), 1},
                {pane.text(QStringLiteral("_StartupNothing"), QStringLiteral("Do nothing")), 2}},
               QStringLiteral("startupAction"));
    pane.checkBox(ControlLeft, 48, wide, QStringLiteral("_ReopenChooserCheckBox"),
                  QStringLiteral("Show the list of trees when the last tree is closed"),
                  QStringLiteral("reopenStartupWindowOnLastDocumentClose"));

    pane.rowLabel(88, QStringLiteral("_SavingLabel"), QStringLiteral("Saving:"));
    QCheckBox* autoSave = pane.checkBox(ControlLeft, 88, 300, QStringLiteral("_AutoSaveCheckBox"),
                                        QStringLiteral("Save open trees automatically every"),
                                        QStringLiteral("AutoSaveActive"));
    // The box is first made 300 wide and then cut to what its title needs, because the number
    // field continues the sentence and has to follow the text in any language.
    autoSave->resize(fittingWidth(autoSave), RowHeight);
    // If the title needs 240, the field starts at 210 + 240 + 6 = 456. The field is 56 wide, and
    // the word after it starts 62 further on, at 518, which leaves the same gap of 6.
    const int spinLeft = ControlLeft + autoSave->width() + 6;
    // The lower limit of 1 keeps an interval of zero minutes from being entered.
    QSpinBox* interval = pane.numberField(QRect(spinLeft, 89, 56, 24), 1, 240, QStringLiteral("AutoSaveInterval"));
    // The interval can be edited only while automatic saving is on; its value is kept in the
    // meantime, since it is a setting of its own.
    pane.bindSetting(interval, Platform::EnabledBinding, QStringLiteral("AutoSaveActive"));
    pane.label(QRect(spinLeft + 62, 88, 80, RowHeight), QStringLiteral("_MinutesLabel"), QStringLiteral("minutes"),
               Qt::AlignLeft | Qt::AlignVCenter);
    pane.checkBox(ControlLeft, 114, wide, QStringLiteral("_BackupCheckBox"),
                  QStringLiteral("Make backup copies of trees automatically"), QStringLiteral("CreateAutomaticBackups"));

    pane.rowLabel(154, QStringLiteral("_EditingLabel"), QStringLiteral("Editing:"));
    pane.checkBox(ControlLeft, 154, wide, QStringLiteral("_AutoCompleteCheckBox"),
                  QStringLiteral("Complete names and places while typing"), QStringLiteral("AutoCompletitionEnabled"));
    pane.checkBox(ControlLeft, 180, wide, QStringLiteral("_LastNameChildrenCheckBox"),
                  QStringLiteral("Give new children and parents the last name"),
                  QStringLiteral("automaticallyAddLastNamesToInsertedChildrenAndParents"));
    pane.checkBox(ControlLeft, 206, wide, QStringLiteral("_LastNamePartnersCheckBox"),
                  QStringLiteral("Give new partners the last name"),
                  QStringLiteral("automaticallyAddLastNamesToInsertedPartners"));

    pane.rowLabel(246, QStringLiteral("_AppearanceLabel"), QStringLiteral("Appearance:"));
    pane.checkBox(ControlLeft, 246, wide, QStringLiteral("_HelpTextCheckBox"),
                  QStringLiteral("Show help texts in empty lists"), QStringLiteral("showHelpTextInEmptyList"));
    pane.checkBox(ControlLeft, 272, wide, QStringLiteral("_TintCheckBox"),
                  QStringLiteral("Tint windows in the colour of the function shown"),
                  QStringLiteral("useContextSpecificWindowTintColor"));

    pane.rowLabel(312, QStringLiteral("_StatisticsLabel"), QStringLiteral("Statistics:"));
    // No settings key here: the state belongs to the statistics service, and a binding would keep
    // a second copy of it in the user defaults.
    QCheckBox* stats = pane.checkBox(ControlLeft, 312, wide, QStringLiteral("_StatisticsCheckBox"),
                                     QStringLiteral("Keep anonymous usage statistics"));
    // Sent on a click only. When the pane sets the box from the service in its update(), nothing
    // is sent back.
    pane.connectAction(stats, "velmoraStatsCheckboxChanged");
    // Moved in by 22 to stand under the title rather than under the box, and narrowed by as much,
    // so the right edge stays at 640.
    pane.note(QRect(ControlLeft + 22, 336, wide - 22, 18), QStringLiteral("_StatisticsNote"),
              QStringLiteral("The statistics stay on this computer and are never sent anywhere."));

    // The label starts 2 lower than the button because it is 4 less high; both are centred at 385.
    pane.rowLabel(372, QStringLiteral("_WarningsLabel"), QStringLiteral("Warnings:"));
    pane.button(QRect(ControlLeft - 4, 370, 180, 30), QStringLiteral("_ResetWarningsButton"),
                QStringLiteral("Reset All Warnings"), "resetAllWarnings");
    pane.note(QRect(ControlLeft, 402, wide, 30), QStringLiteral("_ResetWarningsNote"),
              QStringLiteral("Every question you chose not to be asked again is asked again."));

    // Through this outlet the pane finds the box again when it is shown; without it, update()
    // would leave the box as it is.
    nib.connectOutlet(nib.owner(), QStringLiteral("velmoraStatsCheckbox"), stats);
}

// Nothing in this pane is bound to a setting, so there are no initial values. The folder shown and
// both buttons are the owner's business.
void buildDatabase(Platform::NibContext& nib)
{
    PaneLayout pane(nib, 200, {});
    const int inner = PaneWidth - 40;
    pane.label(QRect(20, 18, inner, RowHeight), QStringLiteral("_FolderLabel"),
               QStringLiteral("Your family trees are kept in this folder:"), Qt::AlignLeft | Qt::AlignVCenter);
    auto* path = pane.add(new Platform::TextField, QRect(20, 48, inner, 24), QStringLiteral("currentDatabasePath"));
    // The path can be selected and copied but not typed over. Focus by click is enough for that,
    // and Tab passes the field by.
    path->setReadOnly(true);
    path->setFocusPolicy(Qt::ClickFocus);

    const int buttonTop = 82;
    // The two buttons are placed from the right edge: this one takes 470 to 640, and the next one
    // ends at 462, which leaves a gap of 8. A change to one width has to be made in both
    // calculations.
    pane.button(QRect(PaneWidth - 20 - 170, buttonTop, 170, 30), QStringLiteral("_ResetFolderButton"),
                QStringLiteral("Use Standard Folder"), "resetCustomDatabasePath");
    pane.button(QRect(PaneWidth - 20 - 170 - 8 - 150, buttonTop, 150, 30), QStringLiteral("_ChooseFolderButton"),
                QStringLiteral("Choose Folder…"), "selectCustomDatabasePath");
    pane.note(QRect(20, 126, inner, 54), QStringLiteral("_FolderNote"),
              QStringLiteral("The folder can be changed only while no family tree is open. When you choose a new "
                             "folder, you can move your trees into it; trees you do not move stay where they are."));

    // The builder leaves the field empty; the owner gets it through this outlet to put the path
    // in.
    nib.connectOutlet(nib.owner(), QStringLiteral("currentDatabasePath"), path);
}

// No initial values are needed, since a well finds the standard colour itself while its setting
// has none.
void buildColors(Platform::NibContext& nib)
{
    PaneLayout pane(nib, 250, {});
    // One row of a column: the well starts 90 to the right of the label's left edge, so the column
    // at 20 has its wells at 110 and the one at 320 has them at 410. The setting's key picks the
    // colour and also names the well.
    auto wellRow = [&](int labelLeft, int top, const QString& key, const QString& english, const QString& setting) {
        pane.label(QRect(labelLeft, top, 80, RowHeight), key, english, Qt::AlignRight | Qt::AlignVCenter);
        pane.add(new PreferenceColorWell(setting), QRect(labelLeft + 90, top, 64, RowHeight), setting);
    };
    pane.heading(QRect(20, 16, 260, RowHeight), QStringLiteral("_PersonsHeading"), QStringLiteral("Persons"));
    wellRow(20, 50, QStringLiteral("_MenLabel"), QStringLiteral("Men:"), QStringLiteral("manColor"));
    wellRow(20, 84, QStringLiteral("_WomenLabel"), QStringLiteral("Women:"), QStringLiteral("womanColor"));
    wellRow(20, 118, QStringLiteral("_ChildrenLabel"), QStringLiteral("Children:"), QStringLiteral("childColor"));

    pane.heading(QRect(320, 16, 260, RowHeight), QStringLiteral("_CategoriesHeading"), QStringLiteral("Functions"));
    wellRow(320, 50, QStringLiteral("_EditLabel"), QStringLiteral("Edit:"), QStringLiteral("editFunctionTintColor"));
    wellRow(320, 84, QStringLiteral("_ChartsLabel"), QStringLiteral("Charts:"), QStringLiteral("chartsFunctionTintColor"));
    wellRow(320, 118, QStringLiteral("_ReportsLabel"), QStringLiteral("Reports:"),
            QStringLiteral("reportsFunctionTintColor"));
    wellRow(320, 152, QStringLiteral("_ExportLabel"), QStringLiteral("Publish:"), QStringLiteral("exportFunctionTintColor"));

    // The wells are not handed to the owner. They observe their own keys, so a change the owner
    // makes to these settings shows in them without further work.
    pane.button(QRect(16, 200, 210, 30), QStringLiteral("_ResetColorsButton"),
                QStringLiteral("Restore Standard Colours"), "resetColors");
    pane.note(QRect(236, 204, PaneWidth - 256, 34), QStringLiteral("_ResetColorsNote"),
              QStringLiteral("Charts and lists use the new colours at once."));
}

// Shared by both pop-ups of the maps pane, so a number means the same map type in either setting.
// The layout is passed in for its string table.
QList<QPair<QString, qint64>> mapTypeItems(const PaneLayout& pane)
{
    return {{pane.text(QStringLiteral("_MapTypeStandard"), QStringLiteral("Map")), 0},
            {pane.text(QStringLiteral("_MapTypeSatellite"), QStringLiteral("Satellite")), 1},
            {pane.text(QStringLiteral("_MapTypeHybrid"), QStringLiteral("Satellite with labels")), 2}};
}

void buildMaps(Platform::NibContext& nib)
{
    // The two maps have separate settings, so one can show satellite pictures while the other
    // stays with the plain map; both start with 0, the first item.
    PaneLayout pane(nib, 170,
                    {{PreferencePanes_EditPlaceSheetMapTypeKey, qint64(0)},
                     {PreferencePanes_MapKitWidgetMapTypeKey, qint64(0)},
                     {QStringLiteral("showCompleteLocationString"), true}});
    pane.rowLabel(18, QStringLiteral("_PlaceMapLabel"), QStringLiteral("Map of a place:"));
    pane.popUp(QRect(ControlLeft, 18, 220, RowHeight), QStringLiteral("placeMapTypePopUp"), mapTypeItems(pane),
               PreferencePanes_EditPlaceSheetMapTypeKey);
    pane.rowLabel(54, QStringLiteral("_WidgetMapLabel"), QStringLiteral("Map of events:"));
    pane.popUp(QRect(ControlLeft, 54, 220, RowHeight), QStringLiteral("widgetMapTypePopUp"), mapTypeItems(pane),
               PreferencePanes_MapKitWidgetMapTypeKey);
    pane.rowLabel(94, QStringLiteral("_PlacesLabel"), QStringLiteral("Places:"));
    pane.checkBox(ControlLeft, 94, PaneWidth - ControlLeft - 20, QStringLiteral("_CompleteLocationCheckBox"),
                  QStringLiteral("Show the complete place name"), QStringLiteral("showCompleteLocationString"));
    pane.note(QRect(ControlLeft, 130, PaneWidth - ControlLeft - 20, 20), QStringLiteral("_AttributionNote"),
              QStringLiteral("Map data © OpenStreetMap contributors."));
}

void buildNameFormat(Platform::NibContext& nib)
{
    PaneLayout pane(nib, 190,
                    {{coreDataPackageController_NameFormatUserDefaultsKey, qint64(0)},
                     {coreDataPackageController_NameFormatForSortingUserDefaultsKey, qint64(0)},
                     {coreDataPackageController_NameFormatForSortingIncludesNamePrefixUserDefaultsKey, true}});
    // Each format shown by the name it makes of one example person.
    PersonNameParts example;
    // The parts of the name are looked up like any other text, so a translation can bring an
    // example that is usual in its language.
    example.namePrefix = pane.text(QStringLiteral("_ExamplePrefix"), QStringLiteral("Dr."));
    example.firstName = pane.text(QStringLiteral("_ExampleFirstName"), QStringLiteral("John"));
    example.nameMiddle = pane.text(QStringLiteral("_ExampleMiddleName"), QStringLiteral("William"));
    example.lastName = pane.text(QStringLiteral("_ExampleLastName"), QStringLiteral("Miller"));
    example.nameSuffix = pane.text(QStringLiteral("_ExampleSuffix"), QStringLiteral("Jr."));
    QList<QPair<QString, qint64>> formats;
    // The same number goes to formattedName() and into the item, so the title shows just what
    // choosing it will produce. The numbers run from 0 to 7, eight items in all; a further format
    // would need a higher bound here to be offered.
    for (qint64 format = 0; format <= 7; ++format) formats.append({Person::formattedName(example, format), format});

    pane.rowLabel(18, QStringLiteral("_ShowNamesLabel"), QStringLiteral("Show names as:"));
    pane.popUp(QRect(ControlLeft, 18, 280, RowHeight), QStringLiteral("nameFormatPopUp"), formats,
               coreDataPackageController_NameFormatUserDefaultsKey);
    pane.rowLabel(54, QStringLiteral("_SortNamesLabel"), QStringLiteral("Sort names by:"));
    // The same list under a second key: names can be shown in one format and sorted by another.
    pane.popUp(QRect(ControlLeft, 54, 280, RowHeight), QStringLiteral("sortingNameFormatPopUp"), formats,
               coreDataPackageController_NameFormatForSortingUserDefaultsKey);
    pane.checkBox(ControlLeft, 88, PaneWidth - ControlLeft - 20, QStringLiteral("_SortWithPrefixCheckBox"),
                  QStringLiteral("Include the name prefix when sorting"),
                  coreDataPackageController_NameFormatForSortingIncludesNamePrefixUserDefaultsKey);
    pane.note(QRect(ControlLeft, 126, PaneWidth - ControlLeft - 20, 40), QStringLiteral("_NameFormatNote"),
              QStringLiteral("Lists, charts and reports of every open tree follow these choices at once."));
}

void buildPDF(Platform::NibContext& nib)
{
    // The author starts as an empty text, which lets the placeholder show in the field.
    PaneLayout pane(nib, 170,
                    {{PreferencePanes_PDFDocumentAuthorKey, QString()},
                     {PreferencePanes_PDFImageResolutionKey, qint64(300)},
                     {PreferencePanes_PDFOpenAfterSavingKey, false}});
    pane.rowLabel(18, QStringLiteral("_AuthorLabel"), QStringLiteral("Author:"));
    auto* author = pane.add(new Platform::TextField, QRect(ControlLeft, 19, 280, 24), QStringLiteral("authorField"));
    // The placeholder is only drawn while the field is empty. It is not the field's text, so it
    // does not end up in the setting.
    author->setPlaceholderText(pane.text(QStringLiteral("_AuthorPlaceholder"), QStringLiteral("Your name")));
    pane.bindSetting(author, Platform::ValueBinding, PreferencePanes_PDFDocumentAuthorKey);
    pane.rowLabel(54, QStringLiteral("_PictureQualityLabel"), QStringLiteral("Picture quality:"));
    // The stored number is the resolution itself, not a position in the list. The initial 300
    // selects the first item; a stored number other than 300, 150 or 72 would match none of them.
    pane.popUp(QRect(ControlLeft, 54, 220, RowHeight), QStringLiteral("pictureQualityPopUp"),
               {{pane.text(QStringLiteral("_QualityHigh"), QStringLiteral("High (300 dpi)")), 300},
                {pane.text(QStringLiteral("_QualityMedium"), QStringLiteral("Medium (150 dpi)")), 150},
                {pane.text(QStringLiteral("_QualityLow"), QStringLiteral("Small files (72 dpi)")), 72}},
               PreferencePanes_PDFImageResolutionKey);
    pane.rowLabel(92, QStringLiteral("_AfterSavingLabel"), QStringLiteral("After saving:"));
    pane.checkBox(ControlLeft, 92, PaneWidth - ControlLeft - 20, QStringLiteral("_OpenAfterSavingCheckBox"),
                  QStringLiteral("Open the PDF file"), PreferencePanes_PDFOpenAfterSavingKey);
    pane.note(QRect(ControlLeft, 126, PaneWidth - ControlLeft - 20, 34), QStringLiteral("_PDFNote"),
              QStringLiteral("Used for charts, reports and books saved as PDF."));
}

} // namespace PreferencePaneNibsFile

// Has to run before a pane can get its contents from these builders by name.
void registerPreferencePaneNibs()
{
    using namespace PreferencePaneNibsFile;
    // The name also decides the string table: PaneLayout takes it from the nib, so an entry
    // renamed here would look for its translations under the new name too.
    const std::pair<const char*, std::function<void(Platform::NibContext&)>> nibs[] = {
        {"PreferencePaneGeneral", buildGeneral},       {"PreferencePaneDatabase", buildDatabase},
        {"PreferencePaneColors", buildColors},         {"PreferencePaneMaps", buildMaps},
        {"PreferencePaneNameFormat", buildNameFormat}, {"PreferencePanePDF", buildPDF},
    };
    for (const auto& [name, builder] : nibs) Platform::Nib::registerNib(QString::fromLatin1(name), builder);
}

#include "moc_PreferencePaneNibs.cpp"
