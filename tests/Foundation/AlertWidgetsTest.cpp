/*
 * Checks pop-up widgets, option lists and check-box lists by building them in code, clicking them
 * and comparing frames, recorded calls and model values with expected ones. The fixture supplies a
 * shown anchor view to which popovers attach and a receiver whose slots are reached by name, such
 * as "alertEnded:" or "addMedia:". Closing and deleting can be put off to the end of an event, so
 * tests call finishEvent() before they look at lifetimes or show the next widget. Text sizes are
 * measured at run time, which keeps the expected numbers independent of the installed fonts. The
 * last test saves pictures and is disabled in normal runs.
 */
#include "Classes/Foundation/AlertBoxWidget.h"
#include "Classes/Foundation/AlertWidgetControls.h"
#include "Classes/Foundation/ButtonsOptionsWidget.h"
#include "Classes/Foundation/CheckBoxSelectionView.h"
#include "Classes/Foundation/InlineHelpWidget.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/Foundation/OptionsTableView.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/AttributedString.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/StringDrawing.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Platform;

namespace AlertWidgetsTestCpp {

// Commit target and changes target: records what the widget tells.
class Receiver : public QObject {
    Q_OBJECT
public:
    // The state is turned into text during the call, because a released alert may be gone once the
    // event has ended. The final number tells whether the alert was still open when it reached its
    // target; the tests expect 1.
    Q_INVOKABLE void alertEnded(AlertBoxWidget* alert)
    {
        ended << QStringLiteral("button %1 option %2 info %3 data %4 open %5")
                     .arg(alert->lastButtonClickedTag())
                     .arg(alert->lastClickedTagInOptionTableView())
                     .arg(alert->lastClickedUserInfoInOptionsTableView().toString())
                     .arg(alert->userDataForTag(alert->lastButtonClickedTag()).toString())
                     .arg(alert->isOpen());
    }
    // Keeps the bare pointer, which is good for comparing with a button that is still alive and
    // for nothing more.
    Q_INVOKABLE void addMedia(QObject* sender) { senders << sender; }
    // Sorted before joining, so the tests do not depend on the order of checkedIdentifiers(): with
    // b and d checked the entry is "b,d", whichever was checked first.
    Q_INVOKABLE void checksChanged(QObject* sender)
    {
        auto* view = qobject_cast<CheckBoxSelectionView*>(sender);
        QStringList ids;
        for (const QVariant& id : view->checkedIdentifiers()) ids << id.toString();
        ids.sort();
        changes << ids.join(QLatin1Char(','));
    }
    QStringList ended;
    QList<QObject*> senders;
    QStringList changes;
};

// An options delegate that is not the alert.
class OptionsRecorder : public QObject, public OptionsTableViewDelegateProtocol {
public:
    // Tag and user info become one string, so tag 4 with info 44 is kept as "4:44". Being a
    // QObject as well as the protocol, the recorder can be set as delegate just like the plain
    // QObject that does not answer.
    void didSelectOptionWithTag(int tag, const QVariant& userInfo) override
    {
        chosen << QStringLiteral("%1:%2").arg(tag).arg(userInfo.toString());
    }
    QStringList chosen;
};

// A model object for the "checkedIdentifiers" binding.
class Filter : public QObject, public KeyValueCoding {
public:
    // Serves its one own key and leaves the others to the base class, so a binding can read the
    // list by name.
    QVariant valueForKey(const QString& key) const override
    {
        if (key == QLatin1String("shownLabels")) return shownLabels;
        return KeyValueCoding::valueForKey(key);
    }
    // A change that starts in the model. It runs inside changeValueForKey() so that a bound view
    // hears of it, and it leaves the write count alone.
    void setShown(const QVariantList& list)
    {
        changeValueForKey(QStringLiteral("shownLabels"), [&] { shownLabels = list; });
    }
    QVariantList shownLabels;
    // Counts only what comes in through applyValueForKey(), not calls of setShown() or direct
    // assignments.
    int writes = 0;

protected:
    // The way in for writes from a binding. Counting them lets a test tell one write per click
    // from a doubled one, or from a change of the model that is echoed back.
    void applyValueForKey(const QVariant& value, const QString& key) override
    {
        if (key == QLatin1String("shownLabels")) {
            shownLabels = value.toList();
            ++writes;
            return;
        }
        KeyValueCoding::applyValueForKey(value, key);
    }
};

// For comparing identifiers without regard to order. Duplicates are kept, so an identifier listed
// twice would still fail a comparison.
QStringList sortedStrings(const QVariantList& list)
{
    QStringList out;
    for (const QVariant& v : list) out << v.toString();
    out.sort();
    return out;
}

// Height of a text wrapped at the given width, cut to a whole number. The height limit of 100000
// is merely far larger than the texts here need, so that only the width restricts them.
int messageHeight(const QString& text, double width)
{
    return int(std::trunc(StringDrawing::boundingRectWithSize(
                              text, QSizeF(width, 100000), UsesLineFragmentOrigin,
                              {{AttributeName::Font, QVariant::fromValue(Fonts::systemFontOfSize(10))}})
                              .height()));
}

// Sends a press and a release straight to the widget, without the window system, so both have been
// handled on return. The point is in the widget's own coordinates.
void clickAt(QWidget* widget, const QPoint& point)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), widget->mapToGlobal(QPointF(point)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    // On a release the set of held buttons no longer contains the left one, although it is still
    // the button that caused the event.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(point), widget->mapToGlobal(QPointF(point)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

class AlertWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        anchor = std::make_unique<View>(QRectF(0, 0, 400, 300));
        anchor->setGeometry(QRect(100, 100, 400, 300));
        anchor->show();
    }
    // Members are destroyed after this, so a popover that a test left open, for instance after a
    // failed assertion, is closed while its anchor still exists.
    void TearDown() override
    {
        BaseFloatingWidget::closeCurrentTopmostWidget();
        finishEvent();
    }
    // Ends the current event by hand, as no event loop is running. End-of-pass work goes first
    // because it may itself ask for deletions; the second call then carries out deleteLater()
    // requests, which processEvents() would leave waiting here.
    static void finishEvent()
    {
        RunLoop::main().flushEndOfPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::unique_ptr<View> anchor;
    Receiver receiver;
};

} // namespace AlertWidgetsTestCpp

using namespace AlertWidgetsTestCpp;

// --- AlertBoxWidget ------------------------------------------------------------

TEST_F(AlertWidgetsTest, AlertButtonsLineUpFromTheRightInRows)
{
    // A row fills from the right edge with gaps of 5. If the first two titles needed widths of 50
    // and 90, Cancel would start at 300 - 50 = 250 and the second button at 300 - 90 - 55 = 155,
    // ending 5 points before Cancel.
    AlertBoxWidget alert(300);
    BezelButton* cancel = alert.addButtonWithTitle(QStringLiteral("Cancel"), 1);
    BezelButton* remove = alert.addButtonWithTitle(QStringLiteral("Delete Person"), 2, 0);
    BezelButton* more = alert.addButtonWithTitle(QStringLiteral("Delete with Relations"), 3, 1);

    const double w1 = cancel->frame().width(), w2 = remove->frame().width(), w3 = more->frame().width();
    // Each is fitted to its title: a longer title makes a wider button.
    EXPECT_GT(w2, w1);
    EXPECT_EQ(w1, std::ceil(w1));
    EXPECT_EQ(cancel->frame(), QRectF(300 - w1, 0, w1, 20));
    EXPECT_EQ(remove->frame(), QRectF(300 - w2 - int(w1 + 5), 0, w2, 20));
    // Row 1 begins at the right edge again and lies 24 points higher: 20 for the button below and
    // 4 between the rows.
    EXPECT_EQ(more->frame(), QRectF(300 - w3, 24, w3, 20));
    // One entry per row: how far from the right edge the next button has to end, its gap included.
    // With widths 50 and 90 the entry grows from 55 to 55 + 90 + 5 = 150.
    EXPECT_EQ(alert.lastButtonLeftPositions(), (QList<int>{int(int(w1 + 5) + w2 + 5), int(w3 + 5)}));

    for (BezelButton* b : {cancel, remove, more}) {
        EXPECT_EQ(b->superview(), alert.contentView());
        EXPECT_EQ(b->autoresizingMask(), 33u);
        EXPECT_EQ(b->bezelStyle(), 12);
        EXPECT_EQ(b->font().pixelSize(), 10);
        EXPECT_EQ(b->alignment(), Qt::AlignLeft);
        EXPECT_EQ(b->target(), &alert);
        EXPECT_EQ(b->action(), QStringLiteral("buttonClicked:"));
    }
    EXPECT_EQ(more->tag(), 3);

    // A row added past the next one is padded with empty rows.
    alert.addButtonWithTitle(QStringLiteral("Far"), 9, 3);
    // Rows 0 and 1 exist and row 3 is asked for, so row 2 is put in between with position 0 and
    // the list has four entries.
    EXPECT_EQ(alert.lastButtonLeftPositions().size(), 4);
    EXPECT_EQ(alert.lastButtonLeftPositions().at(2), 0);
}

TEST_F(AlertWidgetsTest, ClickedButtonReachesTheTargetWithItsTagAndUserData)
{
    // On the heap, because this alert has to outlive the test's own reference and go away by
    // itself after the click.
    auto* alert = new AlertBoxWidget(300);
    alert->setAlertTextHeadline(QStringLiteral("Delete this person?"));
    alert->setAlertTextString(QStringLiteral("The person and all events will be deleted."));
    BezelButton* cancel = alert->addButtonWithTitle(QStringLiteral("Cancel"), 0);
    BezelButton* remove = alert->addButtonWithTitle(QStringLiteral("Delete"), 1);
    alert->setUserData(QStringLiteral("person-42"), 1);
    alert->setUserData(QStringLiteral("gone"), 0);
    alert->setUserData(QVariant(), 0);   // nil removes
    EXPECT_EQ(alert->userDataForTag(1).toString(), QStringLiteral("person-42"));
    EXPECT_FALSE(alert->userDataForTag(0).isValid());
    EXPECT_FALSE(alert->userDataForTag(7).isValid());
    // -1 means that no button was clicked yet, which keeps that state apart from the valid tag 0.
    EXPECT_EQ(alert->lastButtonClickedTag(), -1);

    alert->setCommitTarget(&receiver);
    alert->setCommitAction(QStringLiteral("alertEnded:"));
    QPointer<AlertBoxWidget> guard(alert);
    alert->showAttachedToView(anchor.get(), QSizeF(), RectEdge::MinY);
    // The test gives up its reference only once the popover is open; from then on the open alert
    // stays alive until it is closed.
    alert->release();
    ASSERT_TRUE(guard && guard->isOpen());

    // A real click on the Delete button: the target reads the alert before it closes.
    remove->repaint();
    clickAt(remove, remove->rect().center());
    EXPECT_EQ(receiver.ended, QStringList{QStringLiteral("button 1 option 0 info  data person-42 open 1")});
    finishEvent();
    EXPECT_TRUE(guard.isNull());   // released and closed: gone
    (void)cancel;
}

TEST_F(AlertWidgetsTest, AlertClosedFromOutsideReportsNoButton)
{
    // On the stack and not released, unlike the alert in the test before: the test owns it and can
    // still read it after the close.
    AlertBoxWidget alert(300);
    alert.addButtonWithTitle(QStringLiteral("OK"), 5);
    alert.setCommitTarget(&receiver);
    alert.setCommitAction(QStringLiteral("alertEnded:"));
    alert.showAttachedToView(anchor.get(), QSizeF(), RectEdge::MinY);
    ASSERT_TRUE(alert.isOpen());
    alert.popover()->close();   // what a click outside a transient popover does
    finishEvent();
    // Closing the popover directly bypasses the buttons, so the tag stays at -1 and the commit
    // action is not sent.
    EXPECT_FALSE(alert.isOpen());
    EXPECT_EQ(alert.lastButtonClickedTag(), -1);
    EXPECT_TRUE(receiver.ended.isEmpty());
}

TEST_F(AlertWidgetsTest, AlertContentHeightAndLayout)
{
    const QString message = QStringLiteral("All events, notes and media relations of this person "
                                           "will be removed from the tree for good.");
    const int H = messageHeight(message, 300);
    // A message that fits on one line would pass even if its wrapping were ignored.
    ASSERT_GT(H, 20);   // two lines or more at width 300

    struct Case {
        const char* name;
        bool withMessage;
        int rows;
        bool options;
        double height;
    };
    // The content height is the wrapped message, 24 for a button row, 40 once, and 150 for the
    // list. If H were 26, one row with options would give 26 + 24 + 40 + 150 = 240. Without a
    // message only 24 + 40 = 64 remain.
    const Case cases[] = {
        {"one row", true, 1, false, H + 24.0 + 40},
        {"two rows", true, 2, false, H + 48.0 + 40},
        {"one row with options", true, 1, true, H + 24.0 + 40 + 150},
        {"two rows with options", true, 2, true, H + 48.0 + 40 + 150},
        {"no message", false, 1, false, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlertBoxWidget alert(300);
        alert.setAlertTextHeadline(QStringLiteral("Delete?"));
        if (c.withMessage) alert.setAlertTextString(message);
        QList<BezelButton*> buttons;
        // Tag and row are both r, so every button stands alone in its row and touches the right
        // edge.
        for (int r = 0; r < c.rows; ++r) buttons << alert.addButtonWithTitle(QStringLiteral("Button"), r, r);
        if (c.options) alert.setShowsOptionsWidget(true);

        alert.showAttachedToView(anchor.get(), QSizeF(), RectEdge::MinY);
        // The y axis of the content points upwards: row 0 lies at y 0, and what keeps to the top
        // is placed by subtracting from the height.
        View* content = alert.contentView();
        EXPECT_EQ(content->frame().size(), QSizeF(300, c.height));
        // The popover is 16 larger in both directions. In the case without a message the content
        // is 300 by 64 and the popover 316 by 80.
        EXPECT_EQ(alert.popover()->contentSize(), QSizeF(316, c.height + 16));
        // The headline keeps to the top, the buttons to the bottom right.
        EXPECT_EQ(alert.headlineTextField()->frame(), QRectF(0, c.height - 28, 300, 28));
        EXPECT_EQ(alert.headlineTextField()->font().bold(), true);
        for (int r = 0; r < c.rows; ++r)
            EXPECT_EQ(buttons[r]->frame().topLeft(), QPointF(300 - buttons[r]->frame().width(), 24.0 * r));
        if (c.withMessage) {
            const QRectF messageFrame = alert.textField()->frame();
            EXPECT_EQ(messageFrame.width(), 300);
            // Its top stays 20 points below the content's top; with options it
            // ends above the list.
            EXPECT_EQ(messageFrame.y() + messageFrame.height(), c.height - 20);
            // 28 leaves 4 points above a single button row of 24. The list moves the message up by
            // its own 150: over one row it spans 24 to 174, and the message begins at 178.
            EXPECT_EQ(messageFrame.y(), c.options ? 178 : 28);
        }
        if (c.options) {
            ASSERT_NE(alert.optionsTableView(), nullptr);
            EXPECT_EQ(alert.optionsTableView()->frame(), QRectF(0, 24.0 * c.rows, 300, 150));
            // The alert is the delegate of its own list; that is how a chosen option turns into a
            // commit.
            EXPECT_EQ(alert.optionsTableView()->delegate(), &alert);
        }
        // The close has to be finished before the same alert is shown a second time.
        alert.close();
        finishEvent();

        // Shown again: the same layout, not another 150 points taken.
        alert.showAttachedToView(anchor.get(), QSizeF(), RectEdge::MinY);
        EXPECT_EQ(content->frame().size(), QSizeF(300, c.height));
        if (c.withMessage) {
            EXPECT_EQ(alert.textField()->frame().y(), c.options ? 178 : 28);
        }
        alert.close();
        finishEvent();
    }
}

TEST_F(AlertWidgetsTest, ChoosingAnOptionCommitsWithItsTagAndUserInfo)
{
    // Choosing an option ends the alert just as a button does, so it is again released after
    // showing and watched through the guard.
    auto* alert = new AlertBoxWidget(300);
    QPointer<AlertBoxWidget> guard(alert);
    alert->setAlertTextHeadline(QStringLiteral("Which relation?"));
    alert->addButtonWithTitle(QStringLiteral("Cancel"), 0);
    alert->setShowsOptionsWidget(true);
    alert->setShowsOptionsWidget(true);   // the same list stays
    OptionsTableView* list = alert->optionsTableView();
    ASSERT_NE(list, nullptr);
    list->addOptionWithTitle(QStringLiteral("Father"), QImage(), 10, QStringLiteral("father-info"));
    list->addOptionWithTitle(QStringLiteral("Mother"), QImage(), 11, QStringLiteral("mother-info"));
    // The option titles and infos must be in place before the click below can reach the second
    // one.
    ASSERT_EQ(list->optionsArrayController()->arrangedObjects().size(), 2);
    alert->setCommitTarget(&receiver);
    alert->setCommitAction(QStringLiteral("alertEnded:"));
    alert->showAttachedToView(anchor.get(), QSizeF(), RectEdge::MinY);
    alert->release();
    ASSERT_TRUE(guard && guard->isOpen());

    // Without a selected row the option button sends nothing.
    list->optionButtonClicked(list);
    EXPECT_TRUE(receiver.ended.isEmpty());

    // A click on the second row chooses it.
    QTableView* table = list->tableView();
    ASSERT_NE(table, nullptr);
    // Lets pending layout events run, so that the row has its place before its rectangle is asked
    // for.
    QCoreApplication::processEvents();
    const QRect row = table->visualRect(table->model()->index(1, 1));
    ASSERT_TRUE(row.isValid());
    // visualRect() answers in viewport coordinates, and the viewport is also the widget that takes
    // a table's mouse events.
    clickAt(table->viewport(), row.center());
    // No button took part, so the button tag is still -1 and finds no data; 11 and "mother-info"
    // belong to the second option.
    EXPECT_EQ(receiver.ended, QStringList{QStringLiteral("button -1 option 11 info mother-info data  open 1")});
    finishEvent();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(AlertWidgetsTest, OptionsListRemovedAndDelegateRules)
{
    AlertBoxWidget alert(300);
    alert.setShowsOptionsWidget(true);
    // The guard proves that switching the list off deletes it at once: no finishEvent() comes
    // before the check.
    QPointer<OptionsTableView> list = alert.optionsTableView();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->superview(), alert.contentView());
    alert.setShowsOptionsWidget(false);
    EXPECT_EQ(alert.optionsTableView(), nullptr);
    EXPECT_TRUE(list.isNull());

    // A list on its own: the chosen option reaches whatever delegate answers.
    View holder(QRectF(0, 0, 240, 150));
    auto* options = NibLoadingView::create<OptionsTableView>(&holder, true);
    EXPECT_EQ(options->nibName(), QStringLiteral("OptionsTableView.nib"));
    ASSERT_NE(options->tableView(), nullptr);
    options->addOptionWithTitle(QStringLiteral("Photo"), QImage(), 3, 33);
    options->addOptionWithTitle(QStringLiteral("Document"), QImage(), 4, 44);
    // Row 1 is the second option, so the recorder has to receive tag 4 with info 44.
    options->tableView()->selectRow(1);
    options->optionButtonClicked(options);   // no delegate: nothing, no crash
    OptionsRecorder recorder;
    options->setDelegate(&recorder);
    options->optionButtonClicked(options);
    EXPECT_EQ(recorder.chosen, QStringList{QStringLiteral("4:44")});
    EXPECT_TRUE(options->tableViewShouldSelectRow(options->tableView(), 0));
    // A delegate that does not answer is not told.
    QObject silent;
    options->setDelegate(&silent);
    options->optionButtonClicked(options);
    // Still the one entry from before: setting another delegate also cut the recorder off.
    EXPECT_EQ(recorder.chosen.size(), 1);
}

// --- ButtonsOptionsWidget --------------------------------------------------------

TEST_F(AlertWidgetsTest, ButtonsOptionsWidgetStacksButtonsAndWidens)
{
    // The height of the content view doubles as the place for the next button. It starts at 0 and
    // grows downwards, because the view is flipped.
    ButtonsOptionsWidget widget;
    ASSERT_TRUE(widget.contentView()->isFlipped());
    EXPECT_EQ(widget.contentView()->frame(), QRectF(0, 0, 50, 0));

    const QString title = QStringLiteral("Add Photo from File");
    // Text width plus 64, cut to a whole number, and used only where it exceeds the starting width
    // of 50. A title 97.6 wide would need 161. The title is measured at size 10, while the
    // button's font is 11.
    const double needed = std::trunc(
        StringDrawing::sizeWithAttributes(title, {{AttributeName::Font, QVariant::fromValue(Fonts::systemFontOfSize(10))}})
            .width() + 64);
    BezelButton* first = widget.addButtonWithTitle(title, QImage(), &receiver, QStringLiteral("addMedia:"));
    // A button takes 30 points of the column: 2 above it and 28 for itself.
    EXPECT_EQ(widget.contentView()->frame(), QRectF(0, 0, std::max(50.0, needed), 30));
    EXPECT_EQ(first->frame().topLeft(), QPointF(0, 2));
    EXPECT_EQ(first->frame().height(), 28);
    EXPECT_EQ(first->frame().width(), widget.contentView()->frame().width());   // follows the widening
    EXPECT_EQ(first->bezelStyle(), 8);
    EXPECT_EQ(first->imagePosition(), 2);
    EXPECT_EQ(first->autoresizingMask(), 2u);
    EXPECT_EQ(first->font().pixelSize(), 11);

    // Spacing only moves the end of the column, here from 30 to 40, so the next button starts at
    // 42 and ends at 70.
    widget.insertSpacing(10);
    BezelButton* second = widget.addButtonWithTitle(QStringLiteral("Scan"), QImage(), &receiver, QStringLiteral("addMedia:"));
    EXPECT_EQ(second->frame().y(), 42);
    EXPECT_EQ(widget.contentView()->frame().height(), 70);
    // A short title does not narrow the column.
    EXPECT_EQ(widget.contentView()->frame().width(), std::max(50.0, needed));

    EXPECT_TRUE(second->performClick());
    // The action carries the clicked button as its sender, so one target can serve several buttons
    // and still tell them apart.
    EXPECT_EQ(receiver.senders, QList<QObject*>{second});

    widget.removeAllButtons();
    EXPECT_TRUE(widget.contentView()->subviews().isEmpty());
    // The buttons are gone, but the column keeps the height it had reached.
    EXPECT_EQ(widget.contentView()->frame().height(), 70);
}

// --- CheckBoxSelectionView ------------------------------------------------------

TEST_F(AlertWidgetsTest, CheckBoxListRowsAndValues)
{
    CheckBoxSelectionView view(QRectF(0, 0, 240, 160));
    QTableView* table = view.tableView();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->horizontalHeader()->isHidden());
    EXPECT_TRUE(table->alternatingRowColors());
    // The check box is in column 0 and the label in column 2; the index() calls below rely on
    // that.
    EXPECT_EQ(table->model()->columnCount(), 3);

    // Added out of alphabetical order and with mixed check marks, so a sort that moved the labels
    // without their marks would be noticed.
    view.addRowWithIdentifier(QStringLiteral("b"), QStringLiteral("Birth"), QImage(), true);
    view.addRowWithIdentifier(QStringLiteral("m"), QStringLiteral("Marriage"), QImage(), false);
    view.addRowWithIdentifier(QStringLiteral("a"), QStringLiteral("Adoption"), QImage(), true);
    EXPECT_EQ(table->model()->rowCount(), 0);   // not reloaded until finished
    view.sortRowsByLabel();
    EXPECT_EQ(table->model()->rowCount(), 0);
    view.finishedAdding();
    // After sorting, the rows are Adoption, Birth, Marriage; the row numbers below follow that
    // order.
    ASSERT_EQ(view.numberOfRowsInTableView(table), 3);
    ASSERT_EQ(table->model()->rowCount(), 3);

    struct Cell {
        const char* column;
        int row;
        QVariant value;
    };
    // The last two cells name an unknown column and a row past the end; both must give an invalid
    // value.
    const Cell cells[] = {
        {"label", 0, QStringLiteral("Adoption")}, {"label", 2, QStringLiteral("Marriage")},
        {"checkbox", 0, true},                    {"checkbox", 2, false},
        {"other", 0, QVariant()},                 {"label", 7, QVariant()},
    };
    for (const Cell& c : cells)
        EXPECT_EQ(view.tableViewObjectValue(table, QString::fromLatin1(c.column), c.row), c.value) << c.column << c.row;
    EXPECT_EQ(table->model()->index(1, 2).data().toString(), QStringLiteral("Birth"));
    EXPECT_EQ(table->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(sortedStrings(view.checkedIdentifiers()), (QStringList{"a", "b"}));

    // Identifiers of no row stay checked.
    view.setCheckedIdentifiers({QStringLiteral("m"), QStringLiteral("x"), QStringLiteral("m")});
    // The m given twice counts once, and the new list replaces the old one: a and b are no longer
    // checked.
    EXPECT_EQ(sortedStrings(view.checkedIdentifiers()), (QStringList{"m", "x"}));
    EXPECT_EQ(table->model()->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

    // The list never shows a selection.
    table->selectRow(1);
    EXPECT_FALSE(table->selectionModel()->hasSelection());
}

TEST_F(AlertWidgetsTest, CheckBoxClicksNotifyTargetAndBinding)
{
    // The view starts with Death checked and the filter with Birth, so the check after bind()
    // shows that the model's side wins.
    CheckBoxSelectionView view(QRectF(0, 0, 240, 160));
    view.addRowWithIdentifier(QStringLiteral("b"), QStringLiteral("Birth"), QImage(), false);
    view.addRowWithIdentifier(QStringLiteral("d"), QStringLiteral("Death"), QImage(), true);
    view.finishedAdding();
    Filter filter;
    filter.shownLabels = {QStringLiteral("b")};
    // A name the view does not bind is refused with false. The result has to be looked at, or the
    // view would stay unbound unnoticed.
    EXPECT_FALSE(view.bind(QStringLiteral("value"), &filter, QStringLiteral("shownLabels")));
    ASSERT_TRUE(view.bind(QStringLiteral("checkedIdentifiers"), &filter, QStringLiteral("shownLabels")));
    // The model's list shows at once.
    EXPECT_EQ(sortedStrings(view.checkedIdentifiers()), QStringList{"b"});
    // Set after bind(), so the first recorded change is that of the first click.
    view.setChangesTarget(&receiver);
    view.setChangesAction(QStringLiteral("checksChanged:"));

    // Two clicks on the same box, as the table's check box sends them.
    QAbstractItemModel* model = view.tableView()->model();
    // Row 1 is Death: checking it turns b into b, d in the filter, and unchecking it brings back b
    // alone.
    model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(sortedStrings(filter.shownLabels), (QStringList{"b", "d"}));
    model->setData(model->index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(sortedStrings(filter.shownLabels), QStringList{"b"});
    EXPECT_EQ(receiver.changes, (QStringList{"b,d", "b"}));
    // Two clicks, two writes: taking over the model's list in bind() wrote nothing back.
    EXPECT_EQ(filter.writes, 2);

    // The model changes: the view follows.
    filter.setShown({QStringLiteral("d")});
    // This change is not written back either; the final count of 3 leaves room for just one more
    // write, the one that follows.
    EXPECT_EQ(sortedStrings(view.checkedIdentifiers()), QStringList{"d"});

    // A target that does not answer: only the binding is written.
    QObject deaf;
    view.setChangesTarget(&deaf);
    // Row 0 is Birth, so b joins the d left by setShown(). This is the third write.
    view.tableViewSetObjectValue(view.tableView(), true, QStringLiteral("checkbox"), 0);
    EXPECT_EQ(sortedStrings(filter.shownLabels), (QStringList{"b", "d"}));
    EXPECT_EQ(receiver.changes.size(), 2);

    // Without a binding only the target is told.
    view.unbind(QStringLiteral("checkedIdentifiers"));
    view.setChangesTarget(&receiver);
    // Now the view changes alone: it goes from b, d to d, while the filter keeps both and its
    // count stays at 3.
    view.tableViewSetObjectValue(view.tableView(), false, QStringLiteral("checkbox"), 0);
    EXPECT_EQ(receiver.changes.last(), QStringLiteral("d"));
    EXPECT_EQ(sortedStrings(filter.shownLabels), (QStringList{"b", "d"}));
    EXPECT_EQ(filter.writes, 3);
}

// --- InlineHelpWidget ----------------------------------------------------------

TEST_F(AlertWidgetsTest, InlineHelpShowsItsTextSizedToFit)
{
    const QString help = QStringLiteral("The identifier of this person in the shared family tree. It is set when "
                                        "you link the person, and cleared when you unlink it.");
    // The text wraps at 292, which is 8 less than the width of the field. The field is 4 higher
    // than the text, and the popover adds 16 to the field in both directions.
    const double H = StringDrawing::boundingRectWithSize(help, QSizeF(292, 1000), UsesLineFragmentOrigin,
                                                         {{AttributeName::Font, QVariant::fromValue(Fonts::systemFontOfSize(10))}})
                         .height();
    ASSERT_GT(H, 20);

    // Counting is allowed before the old value is read and only the difference is checked, so
    // earlier counts do not matter.
    VelmoraStats::sharedStats()->setCollectingStatsAllowed(true);
    const qint64 before = VelmoraStats::sharedStats()->counterForStatsKey(QStringLiteral("InlineHelpWidget"));

    InlineHelpWidgetButton button(QRectF(0, 0, 21, 21));
    anchor->addSubview(&button);
    EXPECT_EQ(button.bezelStyle(), 9);
    EXPECT_EQ(button.target(), &button);
    button.setHelpStringToDisplayInWidget(help);
    ASSERT_TRUE(button.performClick());

    // The help widget is found as the topmost floating one, which works as long as nothing else
    // has been opened after it.
    auto* widget = qobject_cast<InlineHelpWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_NE(widget, nullptr);
    auto* field = qobject_cast<StaticTextField*>(widget->contentView());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->stringValue(), help);
    EXPECT_EQ(field->frame().size(), QSizeF(300, H + 4));
    EXPECT_EQ(field->font().pixelSize(), 10);
    EXPECT_EQ(widget->popover()->contentSize(), QSizeF(316, H + 4 + 16));
    // The popover belongs to the clicked button, not to the anchor view around it.
    EXPECT_EQ(widget->popover()->positioningView(), &button);
    EXPECT_EQ(widget->popover()->preferredEdge(), RectEdge::MinX);
    EXPECT_EQ(VelmoraStats::sharedStats()->counterForStatsKey(QStringLiteral("InlineHelpWidget")), before + 1);
    VelmoraStats::sharedStats()->setCollectingStatsAllowed(false);

    // A button from a nib gets its target when woken.
    InlineHelpWidgetButton fromNib;
    // Cleared first, because a constructed button may already be its own target, as the one above
    // was; only so does the check prove what awakeFromNib() does.
    fromNib.setTarget(nullptr);
    fromNib.awakeFromNib();
    EXPECT_EQ(fromNib.target(), &fromNib);
    EXPECT_EQ(fromNib.action(), QStringLiteral("buttonClicked:"));

    // The popover is attached to a local button, so it is closed and its deletions are finished
    // before the button leaves the anchor and goes out of scope.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    finishEvent();
    button.removeFromSuperview();
}

// Renders the alert and a check-box list for a look (run on demand).
TEST_F(AlertWidgetsTest, DISABLED_RenderForInspection)
{
    // The directory has to exist already, since saving a picture does not create it.
    const QString dir = qEnvironmentVariable("ALERT_WIDGETS_RENDER_DIR", QStringLiteral("/tmp"));
    AlertBoxWidget alert(300);
    alert.setAlertTextHeadline(QStringLiteral("Delete the media relation?"));
    alert.setAlertTextString(QStringLiteral("The photo stays in the media list; only its link to "
                                            "this person will be removed."));
    alert.addButtonWithTitle(QStringLiteral("Cancel"), 0, 0);
    alert.addButtonWithTitle(QStringLiteral("Remove Relation"), 1, 0);
    alert.addButtonWithTitle(QStringLiteral("Remove from All Persons"), 2, 1);
    alert.setShowsOptionsWidget(true);
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    {
        // The painter has a block of its own so that it has ended before the icon is handed to
        // rows and buttons.
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(90, 140, 210));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(4, 4, 24, 24));
    }
    alert.optionsTableView()->addOptionWithTitle(QStringLiteral("Only this person"), icon, 10, 1);
    alert.optionsTableView()->addOptionWithTitle(QStringLiteral("This person and the family"), icon, 11, 2);
    alert.optionsTableView()->addOptionWithTitle(QStringLiteral("Everybody on the photo"), icon, 12, 3);
    alert.showAttachedToView(anchor.get(), QSizeF(), RectEdge::MinY);
    // Gives layout and painting a chance to run, so that the picture shows the finished window.
    QCoreApplication::processEvents();
    alert.popover()->popoverWindow()->grab().save(dir + QStringLiteral("/alert.png"));

    CheckBoxSelectionView view(QRectF(0, 0, 240, 140));
    const char* labels[] = {"Birth", "Baptism", "Marriage", "Death", "Burial", "Census", "Occupation"};
    int i = 0;
    // The comma joins the call and the count into one statement, the whole loop body. Identifiers
    // run from 0 to 6 and the even ones start checked: Birth, Marriage, Burial and Occupation.
    for (const char* label : labels)
        view.addRowWithIdentifier(i, QString::fromLatin1(label), icon, i % 2 == 0), ++i;
    view.sortRowsByLabel();
    view.finishedAdding();
    view.show();
    QCoreApplication::processEvents();
    view.grab().save(dir + QStringLiteral("/checkboxes.png"));

    ButtonsOptionsWidget buttons;
    buttons.addButtonWithTitle(QStringLiteral("Add Photo from File…"), icon, &receiver, QStringLiteral("addMedia:"));
    buttons.addButtonWithTitle(QStringLiteral("Add from Scanner"), icon, &receiver, QStringLiteral("addMedia:"));
    buttons.insertSpacing(10);
    buttons.addButtonWithTitle(QStringLiteral("Link Existing Media"), icon, &receiver, QStringLiteral("addMedia:"));
    // The alert is closed completely before the next popover opens on the same anchor.
    alert.close();
    finishEvent();
    buttons.showAttachedToView(anchor.get(), QSizeF(), RectEdge::MinY);
    QCoreApplication::processEvents();
    buttons.popover()->popoverWindow()->grab().save(dir + QStringLiteral("/buttons.png"));
    buttons.close();

    InlineHelpWidgetButton help(QRectF(20, 20, 21, 21));
    anchor->addSubview(&help);
    help.setHelpStringToDisplayInWidget(QStringLiteral("The identifier of this person in the shared family tree. "
                                                       "It is set when you link the person."));
    help.performClick();
    QCoreApplication::processEvents();
    BaseFloatingWidget::currentTopmostWidget()->popover()->popoverWindow()->grab().save(dir + QStringLiteral("/help.png"));
    anchor->grab().save(dir + QStringLiteral("/helpbutton.png"));
    BaseFloatingWidget::closeCurrentTopmostWidget();
    finishEvent();
    help.removeFromSuperview();
    // Only the picture of the alert is checked; the others are saved without a look at the result.
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/alert.png")));
}

#include "AlertWidgetsTest.moc"
