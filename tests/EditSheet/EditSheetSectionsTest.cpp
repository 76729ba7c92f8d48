/*
 * Exercises single sections: their hover buttons, placeholder text, title strip, count badge,
 * creation hooks and standard controls. Many tests place a lone section straight in the sheet,
 * which fixes its width at a known value, while those about creation, resizing or removal go
 * through show() and a real page. Pointer movement is simulated by setting a test cursor position,
 * and mouse clicks are sent to the section as events. Expected positions are worked out from fixed
 * sizes, or from the same string measuring helper where text is involved.
 */
#include "EditSheetFixture.h"

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/PopUpButton.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>

using namespace EditSheetFixtureDetail;

namespace EditSheetSectionsTestFile {

// A button whose fitted size the test chooses.
class FittedButton : public Platform::View {
    Q_OBJECT
public:
    explicit FittedButton(const QSizeF& fitted) : fitted_(fitted) {}
    // Sets a fixed size in place of measuring a title, so the expected frames do not depend on
    // fonts. Q_INVOKABLE makes it callable by name on what is otherwise a plain view.
    Q_INVOKABLE void sizeToFit() { setFrameSize(fitted_); }

private:
    QSizeF fitted_;
};

// A pull-down whose fitted size the test chooses.
class FittedPopUp : public Platform::PopUpButton {
    Q_OBJECT
public:
    // A real PopUpButton subclass, so that the section treats it as a pop-up and takes its 28
    // points off.
    explicit FittedPopUp(const QSizeF& fitted) : fitted_(fitted) {}
    Q_INVOKABLE void sizeToFit() { setFrameSize(fitted_); }

private:
    QSizeF fitted_;
};

// Records the order of its creation hooks; offers an Options view.
class HookedSection : public BaseEditSheetTitledContentSubView {
    Q_OBJECT
public:
    void buildContentViews() override { calls << QStringLiteral("build"); }
    void bindContentViews() override { calls << QStringLiteral("bind"); }
    void buildButtons() override
    {
        // Noted before the base call, so the list shows the order in which the hooks were entered.
        calls << QStringLiteral("buttons");
        BaseEditSheetTitledContentSubView::buildButtons();
    }
    bool showOptionsButton() const override { return true; }
    Platform::View* viewForOptions() override
    {
        // Counts the question even when the answer is null, so a test can tell a button that asked
        // in vain from one that did nothing.
        ++optionsAsked;
        return giveOptions ? new Platform::View(QRectF(0, 0, 120, 80)) : nullptr;
    }
    void unbindContentViews() override { unbound << className(); }
    // Static because the section is deleted along with its page and could not be read afterwards.
    static inline QStringList unbound;

    QStringList calls;
    int optionsAsked = 0;
    bool giveOptions = false;
};

class EditSheetSectionsTest : public SheetFixture {
protected:
    void SetUp() override
    {
        // The base SetUp() must run first: it registers the edit sheet's own classes and creates
        // the sheet.
        SheetFixture::SetUp();
        registerSection<HookedSection>(QStringLiteral("HookedSection"), QStringLiteral("BaseEditSheetTitledContentSubView"));
    }

    // A lone section of width 400 in the sheet's window (not on a page).
    template <class T>
    T* looseSection(qreal width = 400)
    {
        auto* section = new T();
        // Initialised by hand, as no page does it here. The sheet is passed so that the section
        // can reach it.
        section->initWithEditSheetView(sheet, nullptr);
        section->setFrame(QRectF(0, 0, width, 100));
        // The section now lives in the sheet's view tree. A test may delete it earlier, as the
        // button cases do.
        sheet->addSubview(section);
        return section;
    }

    void pointAt(Platform::View* view, const QPointF& pointInView)
    {
        // Goes from the view's own coordinates through widget to screen coordinates, so the view
        // must already be placed in its window.
        const QPointF widgetPoint = view->widgetPointFromBounds(pointInView);
        Platform::View::setCursorPositionForTesting(view->mapToGlobal(widgetPoint.toPoint()));
    }

    void TearDown() override
    {
        // The test cursor is set through a static call and would stay for later tests; an empty
        // value takes it back.
        Platform::View::setCursorPositionForTesting(std::nullopt);
        SheetFixture::TearDown();
    }
};

} // namespace EditSheetSectionsTestFile

using namespace EditSheetSectionsTestFile;

TEST_F(EditSheetSectionsTest, HoverButtonsStandRightAlignedTwoPointsApart)
{
    // Buttons are placed from the right edge leftwards. In a section 400 wide the first starts at
    // 400 - 60 = 340 and the second at 340 - 2 - 40 = 298. A button 14 high gets y = floor(11 - 7)
    // + 2 = 6, and a pop-up fitted to 120 becomes 92 wide and starts at 308.
    struct ButtonCase {
        const char* name;
        QList<QSizeF> fitted;
        bool popUp;
        QList<QRectF> frames;
    };
    // m = (20 + 2) / 2 = 11: a 20-point button at y = floor(11 - 10) + 2 = 3.
    const ButtonCase cases[] = {
        {"60 and 40 in 400: the first rightmost", {QSizeF(60, 20), QSizeF(40, 20)}, false,
         {QRectF(340, 3, 60, 20), QRectF(298, 3, 40, 20)}},
        {"a lower button shares the centre line", {QSizeF(50, 20), QSizeF(30, 14)}, false,
         {QRectF(350, 3, 50, 20), QRectF(318, 6, 30, 14)}},
        {"a pop-up fitted to 120 is 28 narrower", {QSizeF(120, 20)}, true, {QRectF(308, 3, 92, 20)}},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* section = looseSection<FlowSection>();
        QList<Platform::View*> added;
        for (const QSizeF& size : c.fitted) {
            Platform::View* button = c.popUp ? static_cast<Platform::View*>(new FittedPopUp(size))
                                             : static_cast<Platform::View*>(new FittedButton(size));
            section->addButton(button);
            added << button;
        }
        section->addButton(added.first());   // already there: nothing changes
        ASSERT_EQ(section->buttons(), added);
        for (int i = 0; i < added.size(); ++i) {
            EXPECT_EQ(added[i]->frame(), c.frames[i]) << "button " << i;
            // The buttons start hidden, because nothing has pointed at the section yet.
            EXPECT_EQ(added[i]->alphaValue(), 0);
        }
        QRectF all;
        for (const QRectF& frame : c.frames) all = all.isNull() ? frame : all.united(frame);
        EXPECT_EQ(section->rectForAllButtons(), all);
        // Deleted so that the next case starts without this section in the sheet.
        delete section;
    }
}

TEST_F(EditSheetSectionsTest, ButtonsShowOnlyWhileThePointerIsInsideInTheKeyWindow)
{
    auto* section = looseSection<FlowSection>();
    // Moved off the origin so that section and sheet coordinates differ. The point (500, 50) used
    // below then lies right of the section but still within the sheet.
    section->setFrame(QRectF(20, 20, 400, 100));
    auto* button = new FittedButton(QSizeF(60, 20));
    section->addButton(button);

    pointAt(section, QPointF(50, 50));
    EXPECT_TRUE(section->buttonsVisible());
    EXPECT_EQ(button->alphaValue(), 1);
    pointAt(section, QPointF(500, 50));
    EXPECT_FALSE(section->buttonsVisible());
    EXPECT_EQ(button->alphaValue(), 0);

    // Another window is key: hovering marks the section but shows nothing.
    Platform::Window other(QSizeF(100, 100));
    other.makeKeyAndOrderFront();
    ASSERT_FALSE(window->isKeyWindow());
    // buttonsVisible() follows the pointer alone, while the alpha value also needs the key window.
    pointAt(section, QPointF(50, 50));
    EXPECT_TRUE(section->buttonsVisible());
    EXPECT_EQ(button->alphaValue(), 0);
    // Leaving always hides.
    window->makeKeyAndOrderFront();
    // Called by hand because the pointer has not moved since this window became key again.
    section->revealButtons();
    pointAt(section, QPointF(500, 50));
    EXPECT_EQ(button->alphaValue(), 0);
}

TEST_F(EditSheetSectionsTest, PlaceholderTextSizesTheSectionAndTakesClicks)
{
    auto* section = looseSection<TitledTestSection>();
    // No text: no height of its own, only the title strip.
    EXPECT_EQ(section->requiredHeightForPlaceholderForWidth(394), 0);
    EXPECT_EQ(section->requiredHeightForWidth(400), 26);

    const QString text = QStringLiteral("Click here to add the first source of this person, or drop one from the list");
    section->setPlaceholderText(text);
    // The box is 1000 high so that the text is not cut off, and the measured height drops its
    // fraction to match the section's whole-point heights.
    const qint64 wrapped = qint64(VLDrawing_StringDrawingHelper::sizeOfString(
        text, Platform::Fonts::systemFontOfSize(12), QSizeF(200, 1000)).height());
    // Makes sure the text really wraps at 200; with a single line the height checks below would
    // prove little.
    EXPECT_GT(wrapped, qint64(Platform::Fonts::lineHeight(Platform::Fonts::systemFontOfSize(12))));
    EXPECT_EQ(section->requiredHeightForPlaceholderForWidth(200), wrapped);
    EXPECT_EQ(section->requiredHeightForWidth(200), wrapped + 26);

    // A click below the title strip counts; one in the strip does not.
    const auto click = [&](const QPointF& point) {
        const QPointF widgetPoint = section->widgetPointFromBounds(point);
        QMouseEvent press(QEvent::MouseButtonPress, widgetPoint, section->mapToGlobal(widgetPoint), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, widgetPoint, section->mapToGlobal(widgetPoint),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(section, &press);
        // Read before the release is sent. A mouse event starts out accepted, so false means that
        // the section explicitly passed the press on.
        const bool taken = press.isAccepted();
        QCoreApplication::sendEvent(section, &release);
        return taken;
    };
    EXPECT_TRUE(click(QPointF(100, 50)));
    EXPECT_EQ(section->placeholderClicks, 1);
    // y = 10 lies in the 26-point title strip, so the press is refused and the count stays at 1.
    EXPECT_FALSE(click(QPointF(100, 10)));
    EXPECT_EQ(section->placeholderClicks, 1);

    section->setPlaceholderText(QString());
    // The same point that counted before is refused now, because there is no text left to click.
    EXPECT_FALSE(click(QPointF(100, 50)));
    EXPECT_EQ(section->placeholderClicks, 1);
    EXPECT_EQ(section->requiredHeightForWidth(200), 26);
}

TEST_F(EditSheetSectionsTest, APlaceholderTextChangeResizesThePage)
{
    delegate->classNames = {QStringLiteral("TitledTestSection")};
    show(newRootObject());
    auto* titled = section<TitledTestSection>(0);
    EXPECT_EQ(titled->frame().height(), 26);
    // Only the text is set. The section has to report its new height and the page has to follow,
    // without a rebuild.
    titled->setPlaceholderText(QStringLiteral("No sources"));
    EXPECT_GT(titled->frame().height(), 26);
    EXPECT_EQ(page()->frame().height(), titled->frame().height() + 56);
}

TEST_F(EditSheetSectionsTest, TheTitleStripFitsTitleAndCountBadge)
{
    // The badge depends on this setting, so it is fixed before anything is measured.
    Platform::UserDefaults::standardUserDefaults()->setBool(true, QStringLiteral("EditSheetView_ShowCounts"));
    auto* section = looseSection<TitledTestSection>();
    const QFont badgeFont = Platform::Fonts::boldSystemFontOfSize(9);
    const QFont titleFont = Platform::Fonts::fontWithName(QStringLiteral("Helvetica"), 16);

    // No count: no badge, the title at its own width.
    BaseEditSheetTitledContentSubView::TitleStripLayout layout = section->titleStripLayout();
    // The strip leaves 2 points free at each side: 400 - 4 = 396.
    EXPECT_EQ(layout.strip, QRectF(2, 1, 396, 26));
    EXPECT_TRUE(layout.badge.isNull());
    EXPECT_NEAR(layout.title.width(), VLDrawing_StringDrawingHelper::sizeOfString(QStringLiteral("Sources"), titleFont).width(), 0.01);

    section->setCount(QStringLiteral("12"));
    EXPECT_EQ(section->lastCountDisplayString(), QStringLiteral("12"));
    layout = section->titleStripLayout();
    const QSizeF count = VLDrawing_StringDrawingHelper::sizeOfString(QStringLiteral("12"), badgeFont);
    EXPECT_EQ(layout.count, QStringLiteral("12"));
    // The badge follows the title after 4 points and is 10 wider than its text.
    EXPECT_NEAR(layout.badge.x(), layout.title.right() + 4, 0.01);
    EXPECT_NEAR(layout.badge.width(), count.width() + 10, 0.01);
    // The strip's middle is at 1 + 13 = 14. The badge starts half the text height and another 3
    // points above it.
    EXPECT_NEAR(layout.badge.y(), 1 + 13 - count.height() / 2 - 3, 0.01);

    // A title wider than the strip gives way; the badge stays whole.
    section->titleText = QStringLiteral("A title much too long for a strip of this width, by a long way indeed");
    layout = section->titleStripLayout();
    // Title, gap, badge and a closing gap of 4 fill the strip exactly, so the title gets only what
    // the badge leaves over.
    EXPECT_NEAR(layout.title.width() + 4 + layout.badge.width() + 4, layout.strip.width(), 0.01);
    EXPECT_NEAR(layout.badge.width(), count.width() + 10, 0.01);

    // Counts off: no badge, redrawn without rebuilding.
    section->displayIfNeeded();
    Platform::UserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("EditSheetView_ShowCounts"));
    EXPECT_TRUE(section->needsDisplay());
    EXPECT_TRUE(section->titleStripLayout().badge.isNull());

    // With the buttons showing, the white band ends 8 points before them.
    auto* button = new FittedButton(QSizeF(60, 20));
    section->addButton(button);
    pointAt(section, QPointF(50, 50));
    ASSERT_TRUE(section->buttonsVisible());
    // The button starts at 400 - 60 = 340. Taking off the strip's own start of 2 and the 8 points
    // of distance leaves a width of 330.
    EXPECT_EQ(section->titleStripLayout().strip, QRectF(2, 1, 340 - 2 - 8, 26));
}

TEST_F(EditSheetSectionsTest, TheCountBadgeRedrawsOnlyWhenItsTextChanges)
{
    auto* section = looseSection<TitledTestSection>();
    section->setCount(QStringLiteral("3"));
    section->displayIfNeeded();
    // Setting the same text still sends the change notice, so the section itself must compare it
    // with the last text shown.
    section->setCount(QStringLiteral("3"));
    EXPECT_FALSE(section->needsDisplay());
    section->setCount(QStringLiteral("4"));
    EXPECT_TRUE(section->needsDisplay());
    EXPECT_EQ(section->lastCountDisplayString(), QStringLiteral("4"));
    // Both values must also be reachable by key, through key-value coding and not only through the
    // C++ methods.
    EXPECT_EQ(section->valueForKey(QStringLiteral("countDisplayString")).toString(), QStringLiteral("4"));
    EXPECT_EQ(section->valueForKey(QStringLiteral("title")).toString(), QStringLiteral("Sources"));

    // A titled section that names no title says so.
    BaseEditSheetTitledContentSubView untitled;
    EXPECT_EQ(untitled.title(), QStringLiteral("No title from superclass"));
    EXPECT_EQ(BaseEditSheetTitledContentSubView::widthForBoundsWidth(400), 394.0f);
    // The content lies below the 26-point strip: 100 - 26 = 74 high, with 3 points free at each
    // side.
    EXPECT_EQ(section->rectForContent(), QRectF(3, 26, 394, 74));
}

TEST_F(EditSheetSectionsTest, CreationRunsTheHooksInOrderAndAddsTheOptionsButton)
{
    // The button's text comes from the default table of the main bundle.
    const QString resources = QDir(Testing::testRoot()).filePath(QStringLiteral("Resources"));
    QDir().mkpath(resources + QStringLiteral("/strings/main"));
    QFile table(resources + QStringLiteral("/strings/main/Localizable.json"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write(R"({"_EditSheetContentSubView_OptionsButton": "Choices"})");
    // Closing writes the buffered text out, so the table is complete when the button's text is
    // looked up.
    table.close();
    // Has to come before show(), because the Options button gets its text while the section is
    // being created.
    Platform::AppPaths::setResourcesDirectoryForTesting(resources);

    delegate->classNames = {QStringLiteral("HookedSection")};
    show(newRootObject());
    auto* hooked = section<HookedSection>(0);
    EXPECT_EQ(hooked->calls, (QStringList{QStringLiteral("build"), QStringLiteral("bind"), QStringLiteral("buttons")}));
    // HookedSection adds no button of its own, so the single one found is the Options button.
    ASSERT_EQ(hooked->buttons().size(), 1);
    auto* options = qobject_cast<Platform::Button*>(hooked->buttons().first());
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->title(), QStringLiteral("Choices"));
    EXPECT_EQ(options->bezelStyle(), Platform::BezelStyle::RoundRect);
    EXPECT_EQ(options->controlSize(), Platform::ControlSize::Small);

    // Without a view the button does nothing; with one a widget opens below it.
    options->performClick();
    // The section was asked once and answered null, so no widget may open.
    EXPECT_EQ(hooked->optionsAsked, 1);
    EXPECT_FALSE(BaseFloatingWidget::isAnyWidgetVisible());
    hooked->giveOptions = true;
    options->performClick();
    EXPECT_TRUE(BaseFloatingWidget::isAnyWidgetVisible());
    // The widget is closed and pending work is run before going on, so it is gone before the
    // section's buttons are rebuilt.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    Testing::runUntilIdle();

    // Calling buildButtons again drops the Options button.
    hooked->buildButtons();
    // Dropped buttons may be waiting for a deferred delete, which this delivers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(hooked->buttons().isEmpty());

    // Removal: the section unbinds.
    HookedSection::unbound.clear();
    // One section was on the page, so exactly one name is expected in the list cleared just
    // before.
    sheet->tearDownCurrentContent();
    EXPECT_EQ(HookedSection::unbound, QStringList{QStringLiteral("HookedSection")});
}

TEST_F(EditSheetSectionsTest, StandardControlsAreSmallRoundRectsInTenPointType)
{
    // The call returns a bare pointer to a control without a parent, so the test takes ownership,
    // as it does for the pop-up below.
    std::unique_ptr<Platform::Button> button(BaseEditSheetContentSubView::standardButton());
    EXPECT_EQ(button->frame(), QRectF(0, 0, 100, 20));
    EXPECT_EQ(button->bezelStyle(), Platform::BezelStyle::RoundRect);
    EXPECT_EQ(button->controlSize(), Platform::ControlSize::Small);
    // The size is given in pixels, so pixelSize() is the value to compare.
    EXPECT_EQ(button->font().pixelSize(), 10);
    std::unique_ptr<Platform::PopUpButton> popUp(BaseEditSheetContentSubView::standardPopUpButton());
    EXPECT_TRUE(popUp->pullsDown());
    EXPECT_EQ(popUp->frame(), QRectF(0, 0, 100, 20));
    EXPECT_EQ(popUp->bezelStyle(), Platform::BezelStyle::RoundRect);
    EXPECT_EQ(popUp->font().pixelSize(), 10);
}

#include "EditSheetSectionsTest.moc"
