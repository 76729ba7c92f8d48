/*
 * Builds small forms from a text description and checks how the control matrix lays them out,
 * builds and binds their cells, moves the keyboard focus through them and lets them go. A test
 * stores a FormSpec in nextFormSpec(), and the FormSection constructor copies it, because a
 * section on a page is created from its registered class name and cannot be handed arguments. The
 * section answers the base class from that copy and logs its bind and unbind calls as CellCall
 * entries, whose order the tests compare. looseForm() puts a section straight into the sheet's
 * window, while shownForm() goes through a page and so also supplies a root object.
 */
#include "EditSheetFixture.h"

#include "Classes/EditSheet/BaseEditSheetControlMatrixContentSubView.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/KeyViewLoop.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/PopUpButton.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>

#include <cmath>

using namespace EditSheetFixtureDetail;

namespace ControlMatrixSectionTestFile {

// A form described by text: one string per row, one character per cell —
// 'L' a label, 'T' a text field, 'C' a check box, 'P' a pop-up, '.' nothing.
// A cell's control is named after its row and column ("r1c2") unless names
// gives it a name; binds maps a cell's name to the root object's key its
// value is bound to.
struct FormSpec {
    FormSpec() = default;
    // The label column flag, the names and the bindings are no parameters, so a test sets them on
    // the finished spec before it builds the form.
    FormSpec(const QStringList& rows, const QList<qint64>& heights = {}, const QList<float>& shares = {},
             qint64 border = -1)
        : rows(rows), heights(heights), shares(shares), border(border)
    {
    }

    // Rows may differ in length: the longest one sets the number of columns, and the cells a
    // shorter one lacks count as empty.
    QStringList rows;
    // If not empty, it needs an entry for every row, because heightOfRow() reads it with at(),
    // which has no fallback for an index beyond the end.
    QList<qint64> heights;   // empty: the default row height
    // If not empty, it needs an entry for every column of the form, for the same reason as the
    // heights.
    QList<float> shares;     // empty: the default share
    qint64 border = -1;      // -1: the default border spacing
    bool labelColumn = false;  // column 0 as wide as its widest label, labels fitted
    QHash<QString, QString> names;
    QHash<QString, QString> binds;
};

// The static spec keeps its value until it is overwritten, so it has to be set before the section
// is constructed, and SetUp() resets it between tests.
FormSpec& nextFormSpec()
{
    static FormSpec spec;
    return spec;
}

struct CellCall {
    QString name;   // the control's name; "-" for an empty cell
    qint64 row;
    qint64 column;
    // Lets EXPECT_EQ compare whole lists of calls, so a wrong order fails just like a wrong cell.
    bool operator==(const CellCall& other) const = default;
};

// GoogleTest finds this function by the namespace of CellCall, so the two must stay together. A
// call for the second cell of the first row prints as "r0c1@0,1".
void PrintTo(const CellCall& call, std::ostream* os)
{
    *os << call.name.toStdString() << '@' << call.row << ',' << call.column;
}

// The spec is a public copy, so a test can change the rows of a living section and call
// rebuildControls() to get the new shape.
class FormSection : public BaseEditSheetControlMatrixContentSubView {
    Q_OBJECT
public:
    FormSection() : spec(nextFormSpec()) {}
    // The destructor of the base cannot reach unbindControl of this class.
    ~FormSection() override
    {
        releaseAllControls();
        // Copied out after the release, which adds the last entries, and before the list is
        // destroyed with the section. The target list must therefore outlive the section.
        if (unbindsAtEnd) *unbindsAtEnd = unbinds;
    }

    QString title() const override { return QStringLiteral("Name"); }
    qint64 numberOfControlRows() const override { return spec.rows.size(); }
    qint64 numberOfControlColumns() const override
    {
        // Stays 0 when there are no rows or only empty strings, which gives a matrix without a
        // single cell.
        qint64 columns = 0;
        for (const QString& row : spec.rows) columns = std::max<qint64>(columns, row.size());
        return columns;
    }
    QWidget* controlForRow(qint64 row, qint64 column) override
    {
        const QString& cells = spec.rows.at(row);
        // A row shorter than the widest one is asked for columns it does not have; with rows "TT"
        // and "T", cell (1, 1) becomes '.' instead of reading past the end of the string.
        const QChar kind = column < cells.size() ? cells.at(column) : QLatin1Char('.');
        const QString name = nameOf(row, column);
        QWidget* control = nullptr;
        if (kind == QLatin1Char('L')) {
            // The colon becomes part of the label's text, so tests that measure a label have to
            // add it to the name.
            control = standardLabelTextFieldWithLabel(name + QStringLiteral(":"));
        } else if (kind == QLatin1Char('T')) {
            control = standardTextField();
        } else if (kind == QLatin1Char('C')) {
            auto* box = new Platform::Button(QRectF());
            box->setButtonType(Platform::ButtonType::Switch);
            box->setTitle(name);
            control = box;
        } else if (kind == QLatin1Char('P')) {
            auto* menu = new Platform::Menu(QString());
            menu->addItemWithTitle(QStringLiteral("Unknown"));
            control = standardPopUpButtonWithMenu(menu);
            // As a child of the pop-up the menu is deleted together with it.
            menu->setParent(control);
        }
        // The object name ties a control to its cell: control() searches for it, and the recorded
        // calls carry it.
        if (control) control->setObjectName(name);
        return control;
    }
    void bindControl(QWidget* control, qint64 row, qint64 column) override
    {
        // Recorded even when the cell has no control, so the tests can see that empty cells are
        // offered for binding too.
        binds << CellCall{control ? control->objectName() : QStringLiteral("-"), row, column};
        // The lookup uses the cell's given name if it has one. With r0c1 named "given", a binding
        // listed under "r0c1" would not be found.
        const QString key = spec.binds.value(nameOf(row, column));
        if (control && !key.isEmpty())
            Platform::bind(control, Platform::ValueBinding, rootObject(), key);
    }
    void unbindControl(QWidget* control, qint64 row, qint64 column) override
    {
        // Unlike bindControl(), this needs a control: the expected unbind lists hold no entry for
        // empty cells.
        unbinds << CellCall{control->objectName(), row, column};
        Platform::unbind(control, Platform::ValueBinding);
    }
    qint64 heightOfRow(qint64 row) const override
    {
        return spec.heights.isEmpty() ? BaseEditSheetControlMatrixContentSubView::heightOfRow(row) : spec.heights.at(row);
    }
    float percentageWidthOfColumn(qint64 column, qint64 width) override
    {
        // Expresses the label width as a share, so that multiplying by the same width gives it
        // back: a label of 80 in 400 gives 0.2. Column 0 must hold a control that can size itself,
        // since optimalWidthOfColumn() answers -1 otherwise.
        if (spec.labelColumn && column == 0) return float(optimalWidthOfColumn(0)) / float(width);
        return spec.shares.isEmpty() ? BaseEditSheetControlMatrixContentSubView::percentageWidthOfColumn(column, width)
                                     : spec.shares.at(column);
    }
    qint64 controlBorderSpacing() const override
    {
        return spec.border < 0 ? BaseEditSheetControlMatrixContentSubView::controlBorderSpacing() : spec.border;
    }
    QRectF controlFrameOfControl(QWidget* control, const QRectF& bounds, qint64 row, qint64 column) override
    {
        // Fits the label to its own text inside the cell, so a short label does not fill the whole
        // column.
        if (spec.labelColumn && column == 0) return sizeToFitStandardTextFieldLabel(control, bounds);
        return BaseEditSheetControlMatrixContentSubView::controlFrameOfControl(control, bounds, row, column);
    }
    // Logged in the same list as the binds, with -1 for row and column, so one comparison also
    // proves that it comes after the last cell.
    void finishedAddingControlsToControlMatrix() override { binds << CellCall{QStringLiteral("finished"), -1, -1}; }

    // On a page the page's root object counts, and the section's own root is ignored.
    QVariant rootObject() const { return editSheetViewContentView() ? editSheetViewContentView()->rootObject() : root; }
    QString nameOf(qint64 row, qint64 column) const
    {
        const QString plain = QStringLiteral("r%1c%2").arg(row).arg(column);
        return spec.names.value(plain, plain);
    }
    // Searches the matrix cells and not the child widgets, so a control that was replaced but not
    // yet deleted is not found. Gives nullptr for an unknown name.
    QWidget* control(const QString& name) const
    {
        for (qint64 row = 0; row < numberOfRows(); ++row)
            for (qint64 column = 0; column < numberOfColumns(); ++column)
                if (QWidget* c = getControlAtRow(row, column); c && c->objectName() == name) return c;
        return nullptr;
    }

    FormSpec spec;
    QVariant root;   // for a section outside a page
    QList<CellCall> binds;
    QList<CellCall> unbinds;
    QList<CellCall>* unbindsAtEnd = nullptr;
};

// A person's name as a model object: any key holds a value.
class NameRecord : public Platform::Object {
public:
    // A key that was never set reads as an invalid QVariant, so a record can start without a
    // surname and gain one through a binding.
    QVariant valueForUndefinedKey(const QString& key) const override { return values.value(key); }
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override { values.insert(key, value); }
    QVariantMap values;
};

// A Platform::View keeps a frame with fractions, whereas a plain Qt widget has only whole-number
// geometry; the tests compare both as QRectF.
QRectF frameOf(const QWidget* control)
{
    if (const auto* view = qobject_cast<const Platform::View*>(control)) return view->frame();
    return QRectF(control->geometry());
}

// Gives a text for a null widget as well, so an expectation of no widget can be written as
// "(none)" and compared like any name.
QString nameOf(const QWidget* widget)
{
    return widget ? widget->objectName() : QStringLiteral("(none)");
}

class ControlMatrixSectionTest : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        // Clears what an earlier test left in the static spec.
        nextFormSpec() = FormSpec();
        registerSection<FormSection>(QStringLiteral("FormSection"), QStringLiteral("BaseEditSheetControlMatrixContentSubView"));
    }

    // A lone form of the given width in the sheet's window (not on a page), laid out.
    FormSection* looseForm(const FormSpec& spec, qreal width)
    {
        // Must come before the constructor call, which takes its copy at once. The caller owns the
        // returned section and deletes it.
        nextFormSpec() = spec;
        auto* section = new FormSection();
        section->initWithEditSheetView(sheet, nullptr);
        // The required height comes from the rows and not from the width, so the frame encloses
        // exactly the described form.
        section->setFrame(QRectF(0, 0, width, qreal(section->requiredHeightForWidth(qint64(width)))));
        sheet->addSubview(section);
        section->layoutContentViews();
        return section;
    }

    // The form as the only section of a shown page.
    FormSection* shownForm(const FormSpec& spec, const QVariant& root)
    {
        // The page constructs the section while it is being shown, so the spec has to be in place
        // before show(). Callers check the result for null.
        nextFormSpec() = spec;
        delegate->classNames = {QStringLiteral("FormSection")};
        show(root);
        return section<FormSection>(0);
    }

    QString focused() const { return nameOf(QApplication::focusWidget()); }
    void press(int key) { Testing::pressKey(QApplication::focusWidget(), key); }
};

} // namespace ControlMatrixSectionTestFile

using namespace ControlMatrixSectionTestFile;

// Worked example for the defaults: 412 less one gap of 12 leaves 400, so each half is 200 wide and
// the second column starts at 3 + 200 + 12 = 215. Every row adds 22 + 4, the last one too, so
// three rows under the strip of 26 need 104 and the third starts at 26 + 2 * 26 = 78.
TEST_F(ControlMatrixSectionTest, RowsAndSharesPlaceEveryControlAndSizeTheForm)
{
    // In the border case 412 - 10 - 24 leaves 378, so a share of 0.25 is 94.5 wide. The first
    // column spans 8 to 102.5 and becomes 8 to 103; the second spans 114.5 to 209 and becomes 114
    // to 209, so both end up 95 wide.
    struct LayoutCase {
        const char* name;
        FormSpec spec;
        qreal width;
        // Holds only the cells worth comparing; a cell that is not listed here is not checked.
        QHash<QString, QRectF> frames;
        qint64 requiredHeight;
    };
    // A titled section's content starts 3 points in and 26 down; 418 wide it is 412.
    const LayoutCase cases[] = {
        {"defaults: two halves, rows of 22 four apart", {{"TT", "TT", "TT"}}, 418,
         {{"r0c0", {3, 26, 200, 22}}, {"r0c1", {215, 26, 200, 22}}, {"r2c1", {215, 78, 200, 22}}}, 26 + 66 + 12},
        {"shares 0.3 and 0.7 of 400", {{"TT"}, {}, {0.3f, 0.7f}}, 418,
         {{"r0c0", {3, 26, 120, 22}}, {"r0c1", {135, 26, 280, 22}}}, 26 + 22 + 4},
        {"shares are not normalised", {{"TT"}, {}, {0.5f, 0.8f}}, 418,
         {{"r0c0", {3, 26, 200, 22}}, {"r0c1", {215, 26, 320, 22}}}, 26 + 22 + 4},
        {"border 5, rows of 30 and 18, half points widen outwards", {{"TTT", "T.T"}, {30, 18}, {0.25f, 0.25f, 0.5f}, 5},
         418,
         {{"r0c0", {8, 31, 95, 30}}, {"r0c1", {114, 31, 95, 30}}, {"r0c2", {221, 31, 189, 30}},
          {"r1c0", {8, 65, 95, 18}}, {"r1c2", {221, 65, 189, 18}}},
         26 + 48 + 8 + 10},
        {"a single column of shares 1", {{"T", "T"}, {}, {1.0f}}, 206,
         {{"r0c0", {3, 26, 200, 22}}, {"r1c0", {3, 52, 200, 22}}}, 26 + 44 + 8},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        FormSection* form = looseForm(c.spec, c.width);
        EXPECT_EQ(form->requiredHeightForWidth(qint64(c.width)), c.requiredHeight);
        EXPECT_EQ(form->requiredHeightForWidth(qint64(c.width) * 2), c.requiredHeight) << "the width does not count";
        for (auto it = c.frames.begin(); it != c.frames.end(); ++it) {
            QWidget* control = form->control(it.key());
            ASSERT_NE(control, nullptr) << it.key().toStdString();
            EXPECT_EQ(control->parentWidget(), form) << it.key().toStdString();
            EXPECT_EQ(frameOf(control), it.value()) << it.key().toStdString();
        }
        delete form;
    }
}

// Rows take their height even without any cell: three empty strings make 26 + 3 * 22 + 3 * 4 =
// 104. A border of 5 counts above and below, so it adds 10 to a form without rows.
TEST_F(ControlMatrixSectionTest, FormsWithoutRowsOrColumnsHaveNoControlsButCountTheirRows)
{
    struct EmptyCase {
        const char* name;
        FormSpec spec;
        qint64 requiredHeight;
    };
    const EmptyCase cases[] = {
        {"three rows of no column", {{"", "", ""}}, 26 + 66 + 12},
        {"no rows", FormSpec(QStringList()), 26},
        {"no rows, border 5", FormSpec(QStringList(), {}, {}, 5), 26 + 10},
    };
    for (const EmptyCase& c : cases) {
        SCOPED_TRACE(c.name);
        FormSection* form = looseForm(c.spec, 418);
        EXPECT_TRUE(form->hasControlMatrix());
        EXPECT_EQ(form->requiredHeightForWidth(418), c.requiredHeight);
        EXPECT_EQ(form->findChildren<QLineEdit*>().size(), 0);
        EXPECT_EQ(form->firstRespondsView(), nullptr);
        EXPECT_EQ(form->lastResponderView(), nullptr);
        delete form;
    }
    // The placeholder text adds its height to the title strip's.
    FormSection* form = looseForm(FormSpec{{"T"}}, 418);
    form->setPlaceholderText(QStringLiteral("No name"));
    EXPECT_EQ(form->requiredHeightForWidth(418), form->requiredHeightForPlaceholderForWidth(418) + 26 + 22 + 4);
    // Without this check the sum above would also hold if the placeholder had no height at all.
    EXPECT_GT(form->requiredHeightForPlaceholderForWidth(418), 0);
    delete form;
}

TEST_F(ControlMatrixSectionTest, BuildingAsksEveryCellInRowOrderAndBindsEmptyCellsToo)
{
    FormSection* form = looseForm(FormSpec{{"LT", "T."}}, 418);
    EXPECT_EQ(form->binds, (QList<CellCall>{{"r0c0", 0, 0}, {"r0c1", 0, 1}, {"r1c0", 1, 0}, {"-", 1, 1},
                                            {"finished", -1, -1}}));
    EXPECT_EQ(form->numberOfRows(), 2);
    EXPECT_EQ(form->numberOfColumns(), 2);
    EXPECT_EQ(form->getControlAtRow(1, 1), nullptr);

    // A rebuild unbinds the controls that exist (in cell order) and builds anew.
    QPointer<QWidget> old = form->control("r0c1");
    form->binds.clear();
    form->spec.rows = {"T"};
    form->rebuildControls();
    // Nothing was unbound before the rebuild, so the list holds exactly the three old controls,
    // and the empty cell (1, 1) is absent from it.
    EXPECT_EQ(form->unbinds, (QList<CellCall>{{"r0c0", 0, 0}, {"r0c1", 0, 1}, {"r1c0", 1, 0}}));
    EXPECT_EQ(form->binds, (QList<CellCall>{{"r0c0", 0, 0}, {"finished", -1, -1}}));
    // The old control is still alive here, because deleteLater() takes effect only when the
    // deferred events are delivered, as is done explicitly below.
    ASSERT_TRUE(old);
    EXPECT_NE(old->parentWidget(), form) << "removed from the section at once";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(old) << "and deleted";
    EXPECT_EQ(frameOf(form->control("r0c0")), QRectF(3, 26, 206, 22)) << "laid out at once, half of 412";

    // setControl lets go of a cell's former control.
    QPointer<QWidget> replaced = form->getControlAtRow(0, 0);
    auto* field = BaseEditSheetControlMatrixContentSubView::standardTextField();
    form->setControl(field, 0, 0);
    EXPECT_EQ(form->getControlAtRow(0, 0), field);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(replaced);
    delete form;
}

TEST_F(ControlMatrixSectionTest, OptimalColumnWidthIsTheWidestFittedControl)
{
    FormSpec spec{{"LT.", "LTP", "L.."}};
    spec.names = {{"r0c0", "Given"}, {"r1c0", "Surname and prefix"}, {"r2c0", "Title"}};
    FormSection* form = looseForm(spec, 418);
    const QFont font = Platform::Fonts::systemFontOfSize(0);
    // Measured with the colon that controlForRow() appends. The advance is rounded up to a whole
    // number before the 4 is added, since the column width is an integer.
    const qint64 widest = qint64(std::ceil(QFontMetricsF(font).horizontalAdvance(QStringLiteral("Surname and prefix:")))) + 4;
    EXPECT_EQ(form->optimalWidthOfColumn(0), widest);
    // -1 means that no control of the column could give a width; a column without controls gives
    // the same answer further down.
    EXPECT_EQ(form->optimalWidthOfColumn(1), -1) << "text fields cannot size themselves";
    EXPECT_GT(form->optimalWidthOfColumn(2), 0) << "a pop-up sizes itself";
    delete form;

    FormSection* empty = looseForm(FormSpec{{"T.", "T."}}, 418);
    EXPECT_EQ(empty->optimalWidthOfColumn(1), -1) << "no controls";
    delete empty;
}

TEST_F(ControlMatrixSectionTest, LabelColumnIsAsWideAsItsLongestLabelWithLabelsCentredInTheirRows)
{
    FormSpec spec{{"LT", "LT"}, {22, 31}};
    spec.names = {{"r0c0", "Given"}, {"r1c0", "Surname"}};
    // The 0 only keeps the index of column 1 right: with labelColumn set,
    // percentageWidthOfColumn() returns before it reads the share of column 0.
    spec.shares = {0, 0.6f};
    spec.labelColumn = true;
    FormSection* form = looseForm(spec, 418);
    const qint64 labelWidth = form->optimalWidthOfColumn(0);
    ASSERT_GT(labelWidth, 0);
    QWidget* label = form->control("Surname");
    const qreal labelHeight = frameOf(label).height();
    // The second row starts at 26 + 22 + 4 = 52 and is 31 high, so its middle is 67.5. A label 17
    // high would start at 67.5 - 8.5 = 59; fractions are rounded down.
    EXPECT_EQ(frameOf(label).topLeft(), QPointF(3, std::floor(26 + 22 + 4 + 31 / 2.0 - labelHeight / 2)));
    // The field column starts one spacing after the label column and takes 0.6 of the rest.
    const qreal columnsWidth = 412 - 12;
    // The share applies to all 400 points and is not reduced by the label's width, so the field is
    // 240 wide.
    EXPECT_EQ(frameOf(form->control("r1c1")), QRectF(3 + labelWidth + 12, 52, 0.6 * columnsWidth, 31));
    EXPECT_EQ(frameOf(form->control("r0c1")).x(), 3 + labelWidth + 12);
    // The shorter label keeps its own width at the column's left edge.
    const QRectF given = frameOf(form->control("Given"));
    EXPECT_EQ(given.x(), 3);
    EXPECT_LT(given.width(), qreal(labelWidth));

    // A label truncates in the middle and never takes the focus.
    auto* plain = BaseEditSheetControlMatrixContentSubView::standardLabelTextFieldWithLabel(QStringLiteral("Place"));
    EXPECT_TRUE(plain->isReadOnly());
    EXPECT_FALSE(plain->hasFrame());
    EXPECT_FALSE(BaseEditSheetControlMatrixContentSubView::controlAcceptsFirstResponder(plain));
    EXPECT_TRUE(BaseEditSheetControlMatrixContentSubView::controlAcceptsFirstResponder(form->control("r0c1")));
    delete plain;
    delete form;
}

TEST_F(ControlMatrixSectionTest, TabWalksTheFormRowByRowAndTheFirstTextFieldInColumnOrderTakesTheFocus)
{
    // Set before the form is shown, because the test waits below for the page to pick the first
    // field by itself.
    Platform::UserDefaults::standardUserDefaults()->setBool(true, QStringLiteral("EditSheetViewAutomaticallySetFirstResponder"));
    FormSpec spec{{"LTC", "LTP", "T.T"}};
    spec.names = {{"r0c1", "given"}, {"r0c2", "living"}, {"r1c1", "surname"}, {"r1c2", "sex"},
                  {"r2c0", "title"}, {"r2c2", "nickname"}};
    FormSection* form = shownForm(spec, newRootObject());
    ASSERT_NE(form, nullptr);
    QApplication::setActiveWindow(window.get());

    // Column by column, the first text field is the lowest of column 0.
    EXPECT_EQ(nameOf(form->firstRespondsView()), "title");
    // Here the search starts from the right: column 2 holds a check box, a pop-up and, lowest,
    // this text field.
    EXPECT_EQ(nameOf(form->lastResponderView()), "nickname");
    // Activating the window focused some field; the page moves the focus
    // only while nothing has it.
    window->makeFirstResponder(nullptr);
    // The page sets the focus after a delay, so the test's clock has to pass it first.
    Testing::advance(EditSheetViewContentView::makeFirstResponderDelay);
    EXPECT_EQ(focused(), "title");

    // Row by row: labels and the pop-up (which takes no focus) are skipped,
    // the check box is a stop of its own.
    ASSERT_TRUE(window->makeFirstResponder(form->control("given")));
    // Five stops need four presses of Tab. The two steps back afterwards lead from "nickname" over
    // "title" to "surname".
    QStringList order{focused()};
    for (int i = 0; i < 4; ++i) {
        press(Qt::Key_Tab);
        order << focused();
    }
    EXPECT_EQ(order, (QStringList{"given", "living", "surname", "title", "nickname"}));
    press(Qt::Key_Backtab);
    press(Qt::Key_Backtab);
    EXPECT_EQ(focused(), "surname");

    // A relayout links the same chain again, not a second one.
    form->layoutContentViews();
    EXPECT_EQ(nameOf(Platform::nextKeyView(form->control("living"))), "surname");
    EXPECT_EQ(nameOf(Platform::previousKeyView(form->control("title"))), "surname");
}

TEST_F(ControlMatrixSectionTest, LastResponderIsTheLowestTextFieldOfTheNearestColumnThatHasOne)
{
    struct ResponderCase {
        const char* name;
        QStringList rows;
        const char* first;
        const char* last;
    };
    // In the third case column 0 is searched before column 1, so the field at r1c0 comes first
    // although r0c1 lies higher. In the first case the last column has only pop-ups, so the search
    // moves one column left and takes its lowest text field.
    const ResponderCase cases[] = {
        {"pop-ups only in the last column", {"LTP", "LTP", "L.P"}, "r0c1", "r1c1"},
        {"labels before fields", {"LT", "LT"}, "r0c1", "r1c1"},
        {"a field under a label in column 0", {"LT", "TT"}, "r1c0", "r1c1"},
        {"check boxes are no text fields", {"CC", "C."}, "(none)", "(none)"},
    };
    for (const ResponderCase& c : cases) {
        SCOPED_TRACE(c.name);
        FormSection* form = looseForm(FormSpec{c.rows}, 418);
        EXPECT_EQ(nameOf(form->firstRespondsView()), c.first);
        EXPECT_EQ(nameOf(form->lastResponderView()), c.last);
        delete form;
    }
}

TEST_F(ControlMatrixSectionTest, BoundControlsWriteIntoTheRootObjectAndFollowIt)
{
    auto record = Platform::make<NameRecord>();
    // The surname is left out on purpose, so that its later presence in the map proves that the
    // field wrote it.
    record->values = {{"givenName", "Anna"}, {"isLiving", true}};
    FormSpec spec{{"LT", "LT", "C."}};
    spec.names = {{"r0c1", "given"}, {"r1c1", "surname"}, {"r2c0", "living"}};
    spec.binds = {{"given", "givenName"}, {"surname", "surname"}, {"living", "isLiving"}};
    FormSection* form = shownForm(spec, Platform::toVariant(record));
    ASSERT_NE(form, nullptr);
    QApplication::setActiveWindow(window.get());
    auto* given = qobject_cast<Platform::TextField*>(form->control("given"));
    auto* surname = qobject_cast<Platform::TextField*>(form->control("surname"));
    auto* living = qobject_cast<Platform::Button*>(form->control("living"));
    ASSERT_TRUE(given && surname && living);
    EXPECT_EQ(given->stringValue(), "Anna");
    EXPECT_EQ(living->state(), 1);

    // Typed text goes into the model when the field is left by Tab.
    ASSERT_TRUE(window->makeFirstResponder(surname));
    Testing::typeText(surname, QStringLiteral("Berg"));
    EXPECT_FALSE(record->values.contains("surname")) << "not before the edit ends";
    press(Qt::Key_Tab);
    EXPECT_EQ(record->values.value("surname"), QVariant("Berg"));

    // A change of the model shows at once.
    record->setValueForKey(QStringLiteral("Maria"), QStringLiteral("givenName"));
    EXPECT_EQ(given->stringValue(), "Maria");
    record->setValueForKey(false, QStringLiteral("isLiving"));
    EXPECT_EQ(living->state(), 0);

    // Reshaped: the new controls are bound to the same object, the old ones
    // no longer, and the page grows with the form.
    const qreal pageHeight = page()->frame().height();
    // Both heights are taken before the reshape; one more row then adds 22 + 4 = 26 to the form
    // and to the page around it.
    const qreal formHeight = form->frame().height();
    form->spec.rows << "LT";
    form->rebuildControls();
    EXPECT_EQ(form->frame().height(), formHeight + 22 + 4);
    EXPECT_EQ(page()->frame().height(), pageHeight + 22 + 4);
    auto* newGiven = qobject_cast<Platform::TextField*>(form->control("given"));
    ASSERT_NE(newGiven, given);
    EXPECT_EQ(newGiven->stringValue(), "Maria");
    record->setValueForKey(QStringLiteral("Lena"), QStringLiteral("givenName"));
    EXPECT_EQ(newGiven->stringValue(), "Lena");
    // The old field has left the form but still awaits its deferred deletion, so it can be asked
    // for its binding.
    EXPECT_TRUE(Platform::infoForBinding(given, Platform::ValueBinding).isNull());
}

TEST_F(ControlMatrixSectionTest, CellsStayBoundWhileThePageGoesAndAreUnboundWithTheSection)
{
    auto record = Platform::make<NameRecord>();
    FormSpec spec{{"LT", "T."}};
    spec.binds = {{"r0c1", "givenName"}, {"r1c0", "surname"}};
    nextFormSpec() = spec;
    // Built by hand and not with looseForm(), because the root and the target list must be set
    // before initWithEditSheetView() builds and binds the cells.
    auto* form = new FormSection();
    form->root = Platform::toVariant(record);
    QList<CellCall> unbindsAtEnd;
    form->unbindsAtEnd = &unbindsAtEnd;
    form->initWithEditSheetView(sheet, nullptr);
    QPointer<QWidget> field = form->control("r0c1");

    // Announcing the removal must not unbind anything, so the change made next still reaches the
    // field.
    form->contentSubViewWillBeRemoved();
    EXPECT_TRUE(form->unbinds.isEmpty());
    record->setValueForKey(QStringLiteral("Jonas"), QStringLiteral("givenName"));
    EXPECT_EQ(qobject_cast<Platform::TextField*>(field.data())->stringValue(), "Jonas");

    delete form;
    // The labels are unbound as well, although no key was bound to them; the cell without a
    // control is left out.
    EXPECT_EQ(unbindsAtEnd, (QList<CellCall>{{"r0c0", 0, 0}, {"r0c1", 0, 1}, {"r1c0", 1, 0}}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(field) << "never laid out, still deleted";
    record->setValueForKey(QStringLiteral("Paul"), QStringLiteral("givenName"));   // no one listens
}

#include "ControlMatrixSectionTest.moc"
