/*
 * Builds the content views of five preference panes in code and registers each builder under a nib
 * name, along with the pane classes under the same names. A builder first calls makeContentView,
 * then places controls on that view at fixed coordinates and ties them to the nib's owner through
 * named outlets and action selectors. Table rows come by one of two routes: from the owner itself
 * as PreferencePaneTableDataSource, or from an ArrayController handed to the owner as an outlet.
 * Every visible text passes through text(), which supplies the English wording when no translation
 * is found.
 */
#include "Classes/Application/PreferencePaneNibs2.h"

#include "Classes/Application/PreferencePaneDateFormats.h"
#include "Classes/Application/PreferencePaneDefaultValues.h"
#include "Classes/Application/PreferencePaneEventIcons.h"
#include "Classes/Application/PreferencePaneFamilySearch.h"
#include "Classes/Application/PreferencePaneHistory.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/UserDefaultsController.h"
#include "Platform/UI/View.h"

#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace Platform;
using PreferencePaneNibs2::text;
using PreferencePaneNibs2::PaneWidth;

namespace PreferencePaneNibs2Cpp {

// Left and right inset of the panes. Rows are laid out from this value and PaneWidth, so a control
// aligned to the right edge starts at PaneWidth - margin minus its own width.
constexpr int margin = 20;
constexpr int buttonHeight = 28;
// Two pixels less than buttonHeight, so a pop-up sharing a row with push buttons is placed one
// pixel lower to be centred on them: (28 - 26) / 2 = 1.
constexpr int popUpHeight = 26;

// Has to run before any other helper of a builder, because the view returned is the parent of all
// the pane's widgets. The view is registered both as a top-level object and as the owner's
// "contentView" outlet. The width is the same for all panes; only the height varies, and it must
// leave room for the lowest control, since nothing here resizes the view to fit.
View* makeContentView(NibContext& nib, int height)
{
    View* content = nib.make<View>(QRectF(0, 0, PaneWidth, height));
    content->setObjectName(QStringLiteral("contentView"));
    nib.addTopLevelObject(content);
    nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
    return content;
}

// Bold wins over small when choosing the font, so passing both gives 13 point bold text, still in
// the grey of small labels. Texts wrap within the given rectangle but do not enlarge it: a
// translation longer than the English needs a taller rectangle, as the 36 pixel explanations have
// for two lines or so.
QLabel* makeLabel(QWidget* parent, const QRect& geometry, const QString& title, bool bold = false, bool small = false)
{
    auto* label = new QLabel(title, parent);
    label->setGeometry(geometry);
    label->setFont(bold ? Fonts::boldSystemFontOfSize(13) : Fonts::systemFontOfSize(small ? 11 : 13));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (small) label->setStyleSheet(QStringLiteral("color: #555555;"));
    return label;
}

// Clicks send action to the nib's owner with the control as sender.
void wireAction(NibContext& nib, QAbstractButton* button, const char* action)
{
    // The owner is held weakly, so a click after its destruction does nothing. The button is also
    // the connection's context object, which ends the connection with the button and keeps the
    // captured raw pointer valid whenever the lambda runs. The selector is copied into a QString,
    // so the action text need not outlive this call.
    QPointer<QObject> owner = nib.owner();
    const QString selector = QString::fromLatin1(action);
    QObject::connect(button, &QAbstractButton::clicked, button, [owner, selector, button] {
        if (owner) Menu::sendAction(selector, owner, button);
    });
}

// A null action leaves the button unwired. The name becomes the object name only; an owner that
// needs the button itself must also get it through connectOutlet, as the date formats pane does
// for its Remove button.
QPushButton* makeButton(NibContext& nib, QWidget* parent, const QRect& geometry, const QString& title, const char* action,
                        const QString& name)
{
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setFont(Fonts::systemFontOfSize(13));
    if (action) wireAction(nib, button, action);
    return button;
}

// Makes the box without any binding or action. The caller decides how it is driven:
// makeDefaultsCheckBox binds it to a setting, while buildFamilySearch wires one to an action of
// the owner.
QCheckBox* makeCheckBox(QWidget* parent, const QRect& geometry, const QString& title, const QString& name)
{
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    box->setFont(Fonts::systemFontOfSize(13));
    return box;
}

// The settings key does double duty: it is the object name of the box and, prefixed with
// "values.", the key path in the shared defaults controller. For example
// "familySearchOnlyShowPendingRecordMatchesCount" is bound as
// "values.familySearchOnlyShowPendingRecordMatchesCount". The owner takes no part in it.
QCheckBox* makeDefaultsCheckBox(NibContext& nib, QWidget* parent, const QRect& geometry, const QString& title,
                                const QString& key)
{
    QCheckBox* box = makeCheckBox(parent, geometry, title, key);
    nib.bind(box, ValueBinding, UserDefaultsController::sharedUserDefaultsController(), QStringLiteral("values.") + key);
    return box;
}

// Unlike push buttons, pop-ups get the owner as target and the selector as action instead of going
// through wireAction. With a null action neither is set, and the owner can reach the pop-up only
// by its outlet. The pop-up is returned without items. The empty rectangle in the constructor is
// replaced at once by setGeometry.
PopUpButton* makePopUp(NibContext& nib, QWidget* parent, const QRect& geometry, bool pullsDown, const char* action,
                       const QString& name)
{
    auto* popUp = new PopUpButton(QRectF(), pullsDown, parent);
    popUp->setObjectName(name);
    popUp->setGeometry(geometry);
    if (action) {
        popUp->setTarget(nib.owner());
        popUp->setAction(QString::fromLatin1(action));
    }
    return popUp;
}

// A template so that callers get the concrete table class back and can call its own methods, such
// as setEmptyListInformativeString, without a cast. Table must be constructible from a parent
// widget and offer the QTableView interface used here.
template <class Table>
Table* makeTable(QWidget* parent, const QRect& geometry, const QString& name)
{
    auto* table = new Table(parent);
    table->setObjectName(name);
    table->setGeometry(geometry);
    table->setFrameShape(QFrame::StyledPanel);
    // With no horizontal scroll bar, column widths must add up to no more than the table's width,
    // or the last columns are cut off. The panes therefore keep one column that takes up the
    // remaining space.
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->horizontalHeader()->setFont(Fonts::systemFontOfSize(11));
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return table;
}

// Here y is the top edge of a line two pixels high that runs from margin to margin.
void addSeparator(QWidget* parent, int y)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(margin, y, PaneWidth - 2 * margin, 2);
}

// ---- the nibs ----------------------------------------------------------------

void buildDateFormats(NibContext& nib)
{
    // Vertical plan: the explanation ends at 50, the table runs from 58 to 270, and the buttons
    // from 282 to 310, which leaves 20 pixels below them. Moving one part means adjusting those
    // below it and this height.
    const int height = 330;
    View* content = makeContentView(nib, height);
    const int inner = PaneWidth - 2 * margin;
    makeLabel(content, QRect(margin, 14, inner, 36),
              text("_PreferencePaneDateFormats_Explanation",
                   "Dates are read in these formats, tried from the top; the first format also writes dates. "
                   "Drag a format to change the order, double-click a pattern to edit it."),
              false, true);
    auto* table = makeTable<PreferencePaneDateFormatsTableView>(content, QRect(margin, 58, inner, 212),
                                                                QStringLiteral("dateTableView"));
    // The owner supplies the rows itself, so it is cast to the data source interface at run time.
    // An owner that does not implement the interface gives null, which is passed on to install
    // unchanged.
    auto* source = dynamic_cast<PreferencePaneTableDataSource*>(nib.owner());
    PreferencePaneTableModel::install(
        table,
        {{QStringLiteral("rowIndex"), text("_PreferencePaneDateFormats_RowColumn", "No."), 44},
         {QStringLiteral("formatString"), text("_PreferencePaneDateFormats_FormatColumn", "Format"), 210, true},
         {QStringLiteral("sample"), text("_PreferencePaneDateFormats_SampleColumn", "Today"), 0}},
        source);
    const int y = 282;
    makeButton(nib, content, QRect(margin, y, 96, buttonHeight), text("_PreferencePaneDateFormats_Add", "Add"), "add:",
               QStringLiteral("addButton"));
    // Kept in a variable because the owner also receives this button as an outlet. Its offset of
    // 104 is the 96 pixel width of the Add button plus a gap of 8.
    QPushButton* remove = makeButton(nib, content, QRect(margin + 104, y, 96, buttonHeight),
                                     text("_PreferencePaneDateFormats_Remove", "Remove"), "remove:",
                                     QStringLiteral("removeButton"));
    makeButton(nib, content, QRect(PaneWidth - margin - 170, y, 170, buttonHeight),
               text("_PreferencePaneDateFormats_Standard", "Standard Formats"), "setStandard:",
               QStringLiteral("standardButton"));
    nib.connectOutlet(nib.owner(), QStringLiteral("dateTableView"), table);
    nib.connectOutlet(nib.owner(), QStringLiteral("removeButton"), remove);
}

// The list of pictures: the picture itself and the event's name.
class EventInfosTableModel : public ArrayControllerTableModel {
public:
    using ArrayControllerTableModel::ArrayControllerTableModel;
    // Column 0 answers only the decoration role, so the base class is never asked to show the raw
    // image bytes as text. Column 1 stores an event key and translates it for display; roles other
    // than display and font fall through to the base class and work on the stored value.
    QVariant data(const QModelIndex& index, int role) const override
    {
        // A view may still ask about a row that has just gone from the controller, so the row is
        // checked against the current count before the object is fetched.
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const QVariantMap info = objectAtRow(index.row()).toMap();
        if (index.column() == 0) {
            if (role != Qt::DecorationRole) return {};
            // The picture is decoded again on each request, nothing is cached. Bytes that give no
            // image lead to an empty variant and thus a cell without a picture. The 20 by 20 box
            // leaves 4 pixels of the 24 pixel row height set in buildEventIcons.
            const QImage picture = Images::imageWithData(info.value(PreferencePaneEventIcons::IconKey).toByteArray());
            return picture.isNull() ? QVariant() : QVariant(MenuItem::imageScaledToFit(picture, QSizeF(20, 20)));
        }
        if (role == Qt::DisplayRole)
            return localizedNameOfAnyEventKey(info.value(PreferencePaneEventIcons::EventKeyKey).toString());
        if (role == Qt::FontRole) return Fonts::systemFontOfSize(12);
        return ArrayControllerTableModel::data(index, role);
    }
};

// Rows reach the table through an ArrayController that the owner gets as
// "eventInfoArrayController"; this builder adds no content to it. The two pop-ups are also made
// without items and handed over as outlets.
void buildEventIcons(NibContext& nib)
{
    const int height = 330;
    View* content = makeContentView(nib, height);
    const int inner = PaneWidth - 2 * margin;
    makeLabel(content, QRect(margin, 14, inner, 36),
              text("_PreferencePaneEventIcons_Explanation",
                   "Give an event type a picture of your own; it is shown wherever the event's icon appears. "
                   "These event types have pictures of their own:"),
              false, true);
    auto* controller = nib.make<ArrayController>();
    // Allows a state with no row selected, so the "remove:" and "replace:" actions of the owner
    // can arrive while nothing is selected.
    controller->setAvoidsEmptySelection(false);
    // The controller is not a widget and has no place in the content view, so it is registered as
    // a top-level object of its own.
    nib.addTopLevelObject(controller);
    auto* table = makeTable<AquaSelectionTableView>(content, QRect(margin, 58, inner, 212), QStringLiteral("eventInfoTable"));
    QList<TableColumn> columns{TableColumn(QStringLiteral("icon"), text("_PreferencePaneEventIcons_PictureColumn", "Picture"),
                                           PreferencePaneEventIcons::IconKey),
                               TableColumn(QStringLiteral("eventKey"), text("_PreferencePaneEventIcons_EventColumn", "Event"),
                                           PreferencePaneEventIcons::EventKeyKey)};
    table->setTableModel(new EventInfosTableModel(controller, columns, table));
    table->setRowHeight(24);
    // Has to follow setTableModel: a header has no sections before its table has a model, and
    // setting the mode of a missing section is invalid in Qt. The picture column stays at 60
    // pixels and the last column, the event's name, stretches over the rest.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    table->horizontalHeader()->resizeSection(0, 60);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);

    const int y = 282;
    // The row is packed with 8 pixel gaps: Add covers 20 to 160, Replace 168 to 324 and Remove 332
    // to 416. Standard Icons starts at PaneWidth - 136, so the controls stay apart only while
    // PaneWidth is above 552.
    PopUpButton* add = makePopUp(nib, content, QRect(margin, y + 1, 140, popUpHeight), true, "add:",
                                 QStringLiteral("addPopUpButton"));
    PopUpButton* replace = makePopUp(nib, content, QRect(margin + 148, y + 1, 156, popUpHeight), true, "replace:",
                                     QStringLiteral("replacePopUpButton"));
    makeButton(nib, content, QRect(margin + 312, y, 84, buttonHeight), text("_PreferencePaneEventIcons_Remove", "Remove"),
               "remove:", QStringLiteral("removeButton"));
    makeButton(nib, content, QRect(PaneWidth - margin - 116, y, 116, buttonHeight),
               text("_PreferencePaneEventIcons_Reset", "Standard Icons"), "reset:", QStringLiteral("resetButton"));
    nib.connectOutlet(nib.owner(), QStringLiteral("addPopUpButton"), add);
    nib.connectOutlet(nib.owner(), QStringLiteral("replacePopUpButton"), replace);
    nib.connectOutlet(nib.owner(), QStringLiteral("eventInfoArrayController"), controller);
}

void buildHistory(NibContext& nib)
{
    const int height = 330;
    View* content = makeContentView(nib, height);
    const int inner = PaneWidth - 2 * margin;
    makeLabel(content, QRect(margin, 14, inner, 36),
              text("_PreferencePaneHistory_Explanation",
                   "Your own historical events are listed with the world history beside a life. "
                   "Dates are kept as you type them; the link names an article or a web address."),
              false, true);
    auto* controller = nib.make<ArrayController>();
    controller->setAvoidsEmptySelection(false);
    nib.addTopLevelObject(controller);
    auto* table = makeTable<AquaSelectionInfoTableView>(content, QRect(margin, 58, inner, 212), QStringLiteral("tableView"));
    // One key serves as both the column's identifier and the key its value is read by. All four
    // columns are editable, which takes effect only together with the edit triggers set further
    // down.
    auto column = [](const QString& key, const QString& title) {
        TableColumn c(key, title, key);
        c.editable = true;
        return c;
    };
    table->setTableModel(new ArrayControllerTableModel(
        controller,
        {column(PreferencePaneHistory::TitleKey, text("_PreferencePaneHistory_TitleColumn", "Title")),
         column(PreferencePaneHistory::StartDateKey, text("_PreferencePaneHistory_StartColumn", "Start")),
         column(PreferencePaneHistory::EndDateKey, text("_PreferencePaneHistory_EndColumn", "End")),
         column(PreferencePaneHistory::LinkKey, text("_PreferencePaneHistory_LinkColumn", "Link"))},
        table));
    table->setEmptyListInformativeString(text("_PreferencePaneHistory_EmptyList", "No events of your own yet"));
    QHeaderView* header = table->horizontalHeader();
    // The column numbers follow the order of the list given to the model: 0 title, 1 start, 2 end,
    // 3 link. The last three take 90 + 90 + 130 = 310 pixels and the title gets what remains.
    // Reordering or adding columns means changing these indexes and the loop's limit too.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int i = 1; i < 4; ++i) header->setSectionResizeMode(i, QHeaderView::Fixed);
    header->resizeSection(1, 90);
    header->resizeSection(2, 90);
    header->resizeSection(3, 130);
    // A single click only selects; editing starts with a double click or the platform's edit key.
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);

    const int y = 282;
    makeButton(nib, content, QRect(margin, y, 96, buttonHeight), text("_PreferencePaneHistory_Add", "Add"), "add:",
               QStringLiteral("addButton"));
    makeButton(nib, content, QRect(margin + 104, y, 96, buttonHeight), text("_PreferencePaneHistory_Remove", "Remove"),
               "remove:", QStringLiteral("removeButton"));
    makeButton(nib, content, QRect(PaneWidth - margin - 96, y, 96, buttonHeight), text("_PreferencePaneHistory_Save", "Save"),
               "save:", QStringLiteral("saveButton"));
    nib.connectOutlet(nib.owner(), QStringLiteral("tableView"), table);
    nib.connectOutlet(nib.owner(), QStringLiteral("arrayController"), controller);
}

void buildDefaultValues(NibContext& nib)
{
    const int height = 420;
    View* content = makeContentView(nib, height);
    makeLabel(content, QRect(margin, 12, 400, 20),
              text("_PreferencePaneDefaultValues_CitationHeadline", "New source citations"), true);
    // Each outlet string is used twice, as the pop-up's object name and as the name of the owner's
    // outlet. The titles are the English fallbacks for the keys beside them.
    const struct {
        const char* key;
        const char* title;
        const char* outlet;
    } rows[] = {
        {"_PreferencePaneDefaultValues_Quality", "Quality:", "defaultSourceRelationQualityPopup"},
        {"_PreferencePaneDefaultValues_Information", "Information:", "defaultSourceRelationInformationPopup"},
        {"_PreferencePaneDefaultValues_Evidence", "Evidence:", "defaultSourceRelationEvidencePopup"},
    };
    int y = 40;
    for (const auto& row : rows) {
        QLabel* label = makeLabel(content, QRect(margin, y, 130, popUpHeight), text(row.key, row.title));
        // Replaces the left alignment from makeLabel so that the titles end next to their pop-ups,
        // 8 pixels before them: the label ends at margin + 130 and the pop-up begins at margin +
        // 138.
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        PopUpButton* popUp = makePopUp(nib, content, QRect(margin + 138, y, 200, popUpHeight), false, nullptr,
                                       QString::fromLatin1(row.outlet));
        nib.connectOutlet(nib.owner(), QString::fromLatin1(row.outlet), popUp);
        // Three rows of 32 pixels take y from 40 to 136, which puts the separator at 142 and the
        // two lists below at 154. Another row would push everything down by 32 while the pane's
        // height of 420 stays as it is.
        y += 32;
    }
    addSeparator(content, y + 6);

    auto* source = dynamic_cast<PreferencePaneTableDataSource*>(nib.owner());
    // Two equal columns with a gap of 20 between them. The integer division drops a half pixel, so
    // with an odd PaneWidth the right column ends one pixel short of the margin.
    const int columnWidth = (PaneWidth - 2 * margin - 20) / 2;
    const struct {
        EventKind kind;
        const char* headlineKey;
        const char* headline;
        const char* tableOutlet;
        const char* addOutlet;
        const char* addAction;
        const char* removeOutlet;
        const char* removeAction;
    } sides[] = {
        {EventKind::Person, "_PreferencePaneDefaultValues_PersonEventsHeadline", "Events of a new person",
         "personEventsTableView", "addPersonEventButton", "addPersonEvent:", "removePersonEventButton", "removePersonEvent:"},
        {EventKind::Family, "_PreferencePaneDefaultValues_FamilyEventsHeadline", "Events of a new family",
         "familyEventsTableView", "addFamilyEventButton", "addFamilyEvent:", "removeFamilyEventButton", "removeFamilyEvent:"},
    };
    // With top at 154 the tables run from 196 to 368 and the Remove buttons from 377 to 405,
    // inside the height of 420.
    const int top = y + 18;
    for (int i = 0; i < 2; ++i) {
        const auto& side = sides[i];
        const int x = margin + i * (columnWidth + 20);
        makeLabel(content, QRect(x, top, columnWidth, 20), text(side.headlineKey, side.headline), true);
        makeLabel(content, QRect(x, top + 20, columnWidth, 18),
                  text("_PreferencePaneDefaultValues_OrderHint", "Offered in this order; drag to reorder."), false, true);
        auto* table = makeTable<AquaSelectionTableView>(content, QRect(x, top + 42, columnWidth, 172),
                                                        QString::fromLatin1(side.tableOutlet));
        // Both tables are given the same source, the pane's owner, and the same column identifiers
        // "icon" and "type". The picture column has an empty title.
        PreferencePaneTableModel::install(table,
                                          {{QStringLiteral("icon"), QString(), 30, false, true},
                                           {QStringLiteral("type"), text("_PreferencePaneDefaultValues_TypeColumn", "Event"), 0}},
                                          source);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // The pop-up gives up 98 pixels of the column: 90 for the Remove button and 8 for the gap.
        // It starts one pixel lower than the button to be centred on it.
        PopUpButton* add = makePopUp(nib, content, QRect(x, top + 224, columnWidth - 98, popUpHeight), true,
                                     side.addAction, QString::fromLatin1(side.addOutlet));
        QPushButton* remove = makeButton(nib, content, QRect(x + columnWidth - 90, top + 223, 90, buttonHeight),
                                         text("_PreferencePaneDefaultValues_Remove", "Remove"), side.removeAction,
                                         QString::fromLatin1(side.removeOutlet));
        nib.connectOutlet(nib.owner(), QString::fromLatin1(side.tableOutlet), table);
        nib.connectOutlet(nib.owner(), QString::fromLatin1(side.addOutlet), add);
        nib.connectOutlet(nib.owner(), QString::fromLatin1(side.removeOutlet), remove);
    }
}

void buildFamilySearch(NibContext& nib)
{
    const int height = 322;
    View* content = makeContentView(nib, height);
    const int inner = PaneWidth - 2 * margin;
    // Not bound to a setting, unlike the other boxes of this pane. Its state is left to the owner,
    // which gets the box as an outlet, and each click, whether it checks or unchecks the box,
    // sends the same action with the box as sender. The receiver has to read the box to know which
    // way it went.
    QCheckBox* enable = makeCheckBox(content, QRect(margin, 18, inner, 22),
                                     text("_PreferencePaneFamilySearch_Enable", "Enable the FamilySearch integration"),
                                     QStringLiteral("enableFamilySearchIntegrationButton"));
    wireAction(nib, enable, "disableFamilySearchIntegration:");
    makeLabel(content, QRect(margin + 22, 42, inner - 22, 34),
              text("_PreferencePaneFamilySearch_EnableInfo",
                   "When it is off, FamilySearch leaves the sidebar and every open tree is logged out of FamilySearch."),
              false, true);
    addSeparator(content, 86);
    makeLabel(content, QRect(margin, 98, inner, 20),
              text("_PreferencePaneFamilySearch_BackgroundHeadline", "While a tree is logged in, check in the background"),
              true);
    // The order matters: boxes indented by 44 depend on the one indented by 22 before them. The
    // defaultsKey strings name stored settings, so changing one disconnects the box from values
    // already saved under it.
    const struct {
        int indent;
        const char* key;
        const char* title;
        const char* defaultsKey;
    } boxes[] = {
        {22, "_PreferencePaneFamilySearch_Match", "for possible matches of persons", "familySearchStartBackgroundTaskMatch"},
        {22, "_PreferencePaneFamilySearch_CheckUpdate", "for updated records", "familySearchStartBackgroundTaskCheckUpdate"},
        {22, "_PreferencePaneFamilySearch_FurtherInfo", "for further information about",
         "familySearchStartBackgroundTaskCheckFurtherInfo"},
        {44, "_PreferencePaneFamilySearch_FurtherInfoParents", "parents", "familySearchBackgroundTaskCheckFurtherInfoParents"},
        {44, "_PreferencePaneFamilySearch_FurtherInfoPartners", "partners",
         "familySearchBackgroundTaskCheckFurtherInfoParters"},
        {44, "_PreferencePaneFamilySearch_FurtherInfoEvents", "events", "familySearchBackgroundTaskCheckFurtherInfoEvents"},
    };
    int y = 124;
    QCheckBox* furtherInfo = nullptr;
    for (const auto& box : boxes) {
        QCheckBox* check = makeDefaultsCheckBox(nib, content, QRect(margin + box.indent, y, inner - box.indent, 22),
                                                text(box.key, box.title), QString::fromLatin1(box.defaultsKey));
        // The pointer only records that a main box has been made; it is tested for null and not
        // otherwise used. The indented boxes are enabled by the "further information" setting,
        // named outright in the key path, so they follow that setting and not whichever main box
        // came last.
        if (box.indent == 22) furtherInfo = check;
        else if (furtherInfo)
            nib.bind(check, EnabledBinding, UserDefaultsController::sharedUserDefaultsController(),
                     QStringLiteral("values.familySearchStartBackgroundTaskCheckFurtherInfo"));
        y += 24;
    }
    // Six boxes of 24 pixels take y from 124 to 268. The separator then lies at 274 and the last
    // check box covers 284 to 306, within the height of 322.
    addSeparator(content, y + 6);
    makeDefaultsCheckBox(nib, content, QRect(margin, y + 16, inner, 22),
                         text("_PreferencePaneFamilySearch_OnlyPending", "Count only pending record hints in the sidebar"),
                         QStringLiteral("familySearchOnlyShowPendingRecordMatchesCount"));
    nib.connectOutlet(nib.owner(), QStringLiteral("enableFamilySearchIntegrationButton"), enable);
}

} // namespace PreferencePaneNibs2Cpp

// A lookup that returns the key itself counts as not found. If "_PreferencePaneHistory_Add" has no
// entry, the lookup gives back that key and the caller gets "Add". Keys are read as Latin-1 and so
// must be plain ASCII or Latin-1, while the English text is read as UTF-8 and may hold other
// characters.
QString PreferencePaneNibs2::text(const char* key, const char* english, const QString& table, const QString& bundle)
{
    const QString k = QString::fromLatin1(key);
    const QString found = Platform::localizedString(k, table, bundle);
    return found == k ? QString::fromUtf8(english) : found;
}

// Only hands over the addresses of the builders; no view is made here. A nib has to be registered
// before it is loaded by its name.
void registerPreferencePaneNibs2()
{
    using namespace PreferencePaneNibs2Cpp;
    Nib::registerNib(QStringLiteral("PreferencePaneDateFormats"), &buildDateFormats);
    Nib::registerNib(QStringLiteral("PreferencePaneEventIcons"), &buildEventIcons);
    Nib::registerNib(QStringLiteral("PreferencePaneHistory"), &buildHistory);
    Nib::registerNib(QStringLiteral("PreferencePaneDefaultValues"), &buildDefaultValues);
    Nib::registerNib(QStringLiteral("PreferencePaneFamilySearch"), &buildFamilySearch);
}

// Makes the pane classes available by name, each with "VLPreferencePane" as the name of its base
// class. The names match those given to registerNib, so a new pane needs an entry in both
// functions.
void registerPreferencePane2Classes()
{
    ClassRegistry& registry = ClassRegistry::shared();
    const QString base = QStringLiteral("VLPreferencePane");
    registry.registerClass<QObjectClass<PreferencePaneDateFormats>>(QStringLiteral("PreferencePaneDateFormats"), base);
    registry.registerClass<QObjectClass<PreferencePaneEventIcons>>(QStringLiteral("PreferencePaneEventIcons"), base);
    registry.registerClass<QObjectClass<PreferencePaneHistory>>(QStringLiteral("PreferencePaneHistory"), base);
    registry.registerClass<QObjectClass<PreferencePaneDefaultValues>>(QStringLiteral("PreferencePaneDefaultValues"), base);
    registry.registerClass<QObjectClass<PreferencePaneFamilySearch>>(QStringLiteral("PreferencePaneFamilySearch"), base);
}
