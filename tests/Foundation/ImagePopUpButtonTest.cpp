/*
 * Tests buttons that open a menu on mouse down: where it appears, which menu is taken,
 * highlighting, ownership and the chosen item. A chooser installed in Menu answers in place of a
 * user: it records the menu and the button's highlight, runs onOpen and returns the item picked by
 * tag. A test therefore sets pickTag and onOpen before the press and reads shown and
 * Menu::lastPopUp after it. The chooser is shared by the whole process, so TearDown takes it out
 * again.
 */
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <functional>
#include <type_traits>

#include <memory>

using namespace Platform;

namespace ImagePopUpButtonTestDetail {

// Receives item and button actions.
class Receiver : public QObject {
    Q_OBJECT
public:
    QList<qint64> chosenTags;
    int buttonActions = 0;
    Q_INVOKABLE void choose(Platform::MenuItem* item) { chosenTags << item->tag(); }
    Q_INVOKABLE void pressed(QObject*) { ++buttonActions; }
};

// A delegate that answers a menu (or nil) and records who asked.
class MenuDelegate : public QObject {
    Q_OBJECT
public:
    Platform::Menu* answer = nullptr;
    QList<QObject*> askedBy;
    Q_INVOKABLE Platform::Menu* menuForImagePopUpButton(ImagePopUpButton* button)
    {
        askedBy << button;
        return answer;
    }
};

// A delegate object without the optional operation.
class SilentDelegate : public QObject {
    Q_OBJECT
};

// Tags run from 1 to 3, so that pickTag 0 can mean that nothing is chosen. Without a parent the
// menu has no owner, and the button that gets it through setMenu takes it over.
Menu* menuWithTags(const QString& prefix, Receiver* receiver, QObject* parent = nullptr)
{
    auto* menu = new Menu(prefix, parent);
    for (int tag = 1; tag <= 3; ++tag) {
        MenuItem* item = menu->addItemWithTitle(QStringLiteral("%1 %2").arg(prefix).arg(tag),
                                                QStringLiteral("choose:"));
        item->setTag(tag);
        item->setTarget(receiver);
    }
    return menu;
}

QImage icon()
{
    return Images::imageNamed(QStringLiteral("PaneOptionsButton"), QSizeF(16, 16));
}

// A window of 300×200 holding the button; the chooser records each menu
// shown and the button's highlight at that moment, and picks by tag.
class PopUpFixture : public testing::Test {
protected:
    void SetUp() override
    {
        root = std::make_unique<View>(QRectF(0, 0, 300, 200));
        root->show();
        Menu::setChooserForTesting([this](Menu* menu) -> MenuItem* {
            shown << menu;
            // button is a QPointer and turns null when the button is deleted, so it is tested
            // first.
            highlightedWhileOpen << (button && button->isHighlighted());
            if (onOpen)
                onOpen();
            // Null stands for a menu closed without a choice. With a tag set, menu is used after
            // onOpen, so onOpen must then leave it alive.
            return pickTag > 0 ? menu->itemWithTag(pickTag) : nullptr;
        });
    }
    // The chooser holds a pointer to this fixture and must not outlast it.
    void TearDown() override { Menu::setChooserForTesting({}); }

    // Classes whose constructor takes an image get the icon, the others only the frame. root takes
    // the new button in, and button points at the newest one, whose highlight the chooser reads.
    template <typename T>
    T* add(const QRectF& frame)
    {
        T* made = nullptr;
        if constexpr (std::is_constructible_v<T, QRectF, QImage>)
            made = new T(frame, icon());
        else
            made = new T(frame);
        root->addSubview(made);
        button = made;
        return made;
    }
    // Builds the event for calling mouseDown directly. Its location is in base coordinates, so the
    // view's centre is converted; the null target stands for the base.
    Event downIn(View* view) const
    {
        const QPointF center = view->convertPointToView(QPointF(view->bounds().center()), nullptr);
        return Event::mouseEvent(EventType::LeftMouseDown, center, 0, 12.5, root.get(), 1);
    }
    // Where a menu with its corner at base point p of the root appears.
    QPoint globalAt(const QPointF& p) const
    {
        // Base points count y from the bottom and Qt from the top, so y is turned over: (112, 59)
        // in the 200-point root becomes (112, 141) before mapping to the screen.
        return root->mapToGlobal(QPointF(p.x(), root->height() - p.y())).toPoint();
    }

    std::unique_ptr<View> root;
    QPointer<BorderlessImageButton> button;
    // QPointers, so an entry turns null when its menu is deleted instead of dangling.
    QList<QPointer<Menu>> shown;
    QList<bool> highlightedWhileOpen;
    qint64 pickTag = 0;
    std::function<void()> onOpen;
    Receiver receiver;
};

using ImagePopUpButtonTest = PopUpFixture;

TEST_F(ImagePopUpButtonTest, CreationDefaults)
{
    ImagePopUpButton popUp(QRectF(0, 0, 20, 20), icon());
    EXPECT_TRUE(popUp.highlightsWhenDown());
    EXPECT_EQ(popUp.menuOffset(), QPointF(12, 6));
    EXPECT_FALSE(popUp.isBordered());
    EXPECT_EQ(popUp.imagePosition(), BorderlessImageButton::ImagePosition::ImageOnly);
    EXPECT_EQ(popUp.buttonType(), BorderlessImageButton::ButtonType::MomentaryChange);
    EXPECT_EQ(popUp.imageScaling(), BorderlessImageButton::ImageScaling::ProportionallyDown);
    EXPECT_EQ(popUp.menuFont().pixelSize(), 13);
    EXPECT_FALSE(popUp.image().isNull());
    EXPECT_FALSE(popUp.userData().isValid());

    MyImagePopUpButton mine(QRectF(0, 0, 20, 20), icon());
    EXPECT_FALSE(mine.isBordered());
    EXPECT_EQ(mine.imagePosition(), BorderlessImageButton::ImagePosition::ImageOnly);
    // Type and scaling stay as the plain button has them.
    EXPECT_EQ(mine.buttonType(), BorderlessImageButton().buttonType());
    EXPECT_EQ(mine.imageScaling(), BorderlessImageButton().imageScaling());
    EXPECT_EQ(mine.menuFont().pixelSize(), 13);
}

TEST_F(ImagePopUpButtonTest, MenuAppearsAtTheOffsetLoweredByHeightLessFifteen)
{
    // Worked out for a button at (100, 50). Height 20: the offset point is (112, 64), lowered by 5
    // to 59. Height 15: (112, 59), not lowered. Height 30 without offset: (100, 80), lowered by 15
    // to 65. The height cancels out, so the menu's y is 65 less the offset's y.
    struct Case { qreal height; QPointF offset; };
    const Case cases[] = {
        {20, QPointF(12, 6)},   // 5 points below the converted offset point
        {15, QPointF(12, 6)},   // the converted offset point itself
        {30, QPointF(0, 0)},
    };
    for (const Case& c : cases) {
        shown.clear();
        auto* popUp = add<ImagePopUpButton>(QRectF(100, 50, 24, c.height));
        popUp->setMenu(menuWithTags(QStringLiteral("Item"), &receiver));
        popUp->setMenuOffset(c.offset);
        popUp->mouseDown(downIn(popUp));
        ASSERT_EQ(shown.size(), 1);
        // The button is flipped: its offset point lies offset.y below its top.
        const QPointF converted(100 + c.offset.x(), 50 + c.height - c.offset.y());
        const QPointF anchor(converted.x(), converted.y() - (c.height - 15));
        EXPECT_EQ(Menu::lastPopUp().globalPosition, globalAt(anchor)) << c.height;
        EXPECT_EQ(popUp->convertPointToView(c.offset, root.get()), converted);
        EXPECT_EQ(Menu::lastPopUp().font.pixelSize(), 13);
        // Removes the button together with the menu it took over, before the next case adds its
        // own.
        delete popUp;
    }
}

TEST_F(ImagePopUpButtonTest, MenuPositionInAWindowWithContentView)
{
    Window window(QSizeF(300, 200));
    auto* content = new View(QRectF(0, 0, 300, 200));
    window.setContentView(content);
    auto* holder = new View(QRectF(40, 30, 100, 60));
    content->addSubview(holder);
    auto* popUp = new ImagePopUpButton(QRectF(10, 10, 24, 20), icon());
    holder->addSubview(popUp);
    popUp->setMenu(menuWithTags(QStringLiteral("Item"), &receiver));
    window.show();
    // This button was not made by add, so the fixture is told of it for the highlight record.
    button = popUp;
    // (60, 50) lies inside the button, which covers 50 to 74 across and 40 to 60 upward in the
    // window.
    popUp->mouseDown(Event::mouseEvent(EventType::LeftMouseDown, QPointF(60, 50), 0, 1, &window, 1));
    ASSERT_EQ(shown.size(), 1);
    // (12, 6) in the button → (40 + 10 + 12, 30 + 10 + 20 - 6) in the content, then 5 lower.
    const QPointF anchor(62, 54 - 5);
    EXPECT_EQ(Menu::lastPopUp().globalPosition,
              window.mapToGlobal(QPointF(anchor.x(), window.height() - anchor.y())).toPoint());
}

TEST_F(ImagePopUpButtonTest, DelegateMenuOrOwnMenu)
{
    auto* popUp = add<ImagePopUpButton>(QRectF(10, 10, 20, 20));
    // With root as its parent the menu has an owner, so setMenu must not take it over; delegated
    // hangs below own and goes with it.
    QPointer<Menu> own = new Menu(QStringLiteral("own"), root.get());   // owned elsewhere
    own->addItemWithTitle(QStringLiteral("Own"), QStringLiteral("choose:"))->setTarget(&receiver);
    Menu* delegated = menuWithTags(QStringLiteral("Delegated"), &receiver, own);
    MenuDelegate delegate;
    popUp->setImagePopUpButtonDelegate(&delegate);

    // The delegate's answer wins; nil falls back to the button's menu.
    popUp->setMenu(own);
    delegate.answer = delegated;
    popUp->mouseDown(downIn(popUp));
    delegate.answer = nullptr;
    popUp->mouseDown(downIn(popUp));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.at(0), delegated);
    EXPECT_EQ(shown.at(1), own);
    // The delegate is asked at each press; its first answer is not kept for the second.
    EXPECT_EQ(delegate.askedBy, (QList<QObject*>{popUp, popUp}));

    // A delegate without the operation: the button's menu.
    SilentDelegate silent;
    popUp->setImagePopUpButtonDelegate(&silent);
    popUp->mouseDown(downIn(popUp));
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.at(2), own);

    // Neither: nothing opens and the button does not highlight.
    popUp->setImagePopUpButtonDelegate(&delegate);
    // The delegate still answers null from before, so without an own menu there is nothing left to
    // show.
    popUp->setMenu(nullptr);
    popUp->mouseDown(downIn(popUp));
    EXPECT_EQ(shown.size(), 3);
    EXPECT_FALSE(popUp->isHighlighted());
    // The menu had an owner, so the button left it alone.
    ASSERT_FALSE(own.isNull());
    EXPECT_EQ(own->parent(), root.get());

    // A menu without an owner becomes the button's and goes when replaced.
    QPointer<Menu> loose = menuWithTags(QStringLiteral("Loose"), &receiver);
    popUp->setMenu(loose);
    EXPECT_EQ(loose->parent(), popUp);
    popUp->setMenu(nullptr);
    // Gone at once, without a pass of the event loop, so a pointer to a menu handed over this way
    // must not be used after a replacement.
    EXPECT_TRUE(loose.isNull());
}

TEST_F(ImagePopUpButtonTest, HighlightOnlyWhileOpenAndWhenAsked)
{
    auto* popUp = add<ImagePopUpButton>(QRectF(10, 10, 20, 20));
    popUp->setMenu(menuWithTags(QStringLiteral("Item"), &receiver));
    QImage plain;
    QImage pressed;
    onOpen = [&] {
        // Only the first press is drawn: the second opens without highlight and would overwrite
        // the picture.
        if (pressed.isNull())
            pressed = popUp->cacheDisplayInRect(popUp->bounds());
    };
    plain = popUp->cacheDisplayInRect(popUp->bounds());
    popUp->mouseDown(downIn(popUp));
    popUp->setHighlightsWhenDown(false);
    popUp->mouseDown(downIn(popUp));
    EXPECT_EQ(highlightedWhileOpen, (QList<bool>{true, false}));
    EXPECT_FALSE(popUp->isHighlighted());
    // The pressed look differs from the plain one (no alternate image: darkened).
    EXPECT_NE(plain, pressed);
    QImage sheet(44, 20, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter p(&sheet);
        p.drawImage(0, 0, plain);
        p.drawImage(24, 0, pressed);
    }
    sheet.save(Testing::testRoot() + "/popup-states.png");
}

TEST_F(ImagePopUpButtonTest, ChosenItemIsSentAndReleaseSendsNoAction)
{
    auto* popUp = add<ImagePopUpButton>(QRectF(10, 10, 20, 20));
    popUp->setMenu(menuWithTags(QStringLiteral("Item"), &receiver));
    popUp->setTarget(&receiver);
    popUp->setAction(QStringLiteral("pressed:"));
    popUp->setUserData(QStringLiteral("row 7"));
    const QImage before = popUp->image();
    pickTag = 2;
    // A real click: press opens the menu (the item is chosen), release does nothing.
    const QPointF local = popUp->widgetPointFromBounds(QPointF(10, 10));
    // These events go through Qt's dispatch, unlike the direct mouseDown calls in other tests, so
    // the release is handled too.
    QMouseEvent press(QEvent::MouseButtonPress, local, popUp->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(popUp, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, popUp->mapToGlobal(local), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(popUp, &release);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(receiver.chosenTags, QList<qint64>{2});
    // The button's own "pressed:" must stay unsent although target and action are set; only the
    // item's "choose:" has been delivered.
    EXPECT_EQ(receiver.buttonActions, 0);
    EXPECT_EQ(popUp->image(), before);   // the button keeps its own image
    EXPECT_EQ(popUp->userData(), QVariant(QStringLiteral("row 7")));
    // The plain button, by contrast, sends its action on release.
    auto* plain = add<BorderlessImageButton>(QRectF(50, 10, 20, 20));
    plain->setTarget(&receiver);
    plain->setAction(QStringLiteral("pressed:"));
    // The same two events fit here, because (10, 10) is also the middle of this 20-point button.
    QApplication::sendEvent(plain, &press);
    QApplication::sendEvent(plain, &release);
    EXPECT_EQ(receiver.buttonActions, 1);
}

TEST_F(ImagePopUpButtonTest, ButtonDeletedByTheChosenActionIsNotTouched)
{
    auto* popUp = add<ImagePopUpButton>(QRectF(10, 10, 20, 20));
    // root owns the menu, so deleting the button does not take away the menu open at that moment.
    popUp->setMenu(menuWithTags(QStringLiteral("Item"), &receiver, root.get()));
    // The button goes while its own mouseDown is still running, so mouseDown must not touch its
    // members once the menu returns. pickTag is 0, so no item is chosen.
    onOpen = [&] { delete popUp; };
    popUp->mouseDown(downIn(popUp));
    EXPECT_TRUE(button.isNull());
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(ImagePopUpButtonTest, MyImagePopUpButtonAnnouncesItsMenu)
{
    auto* mine = add<MyImagePopUpButton>(QRectF(100, 50, 24, 20));
    QList<QVariant> objects;
    Menu* replacement = nullptr;
    // The empty object lets notifications from any sender through. The observer holds local
    // variables by reference, so it is removed before the test ends.
    const quint64 token = NotificationCenter::defaultCenter().addObserver(
        &receiver, MyImagePopUpButtonWillPopUpNotification, QVariant(), [&](const Notification& note) {
            objects << note.object;
            EXPECT_TRUE(note.userInfo.isEmpty());
            // objects already includes this notification, so for the first one 1 > 0; with the
            // menu opened earlier the sizes would be equal.
            EXPECT_TRUE(shown.isEmpty() || objects.size() > shown.size());   // before the menu opens
            // Setting a new menu deletes the old one, which the button had taken over, so the
            // button must read its menu again after posting.
            if (replacement)
                mine->setMenu(replacement);
        });

    // Without a menu: no notification, nothing shown.
    mine->mouseDown(downIn(mine));
    EXPECT_TRUE(objects.isEmpty());
    EXPECT_TRUE(shown.isEmpty());

    mine->setMenu(menuWithTags(QStringLiteral("Old"), &receiver));
    replacement = menuWithTags(QStringLiteral("New"), &receiver);
    pickTag = 3;
    mine->mouseDown(downIn(mine));
    ASSERT_EQ(objects.size(), 1);
    EXPECT_EQ(objects.first().value<QObject*>(), mine);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), replacement);   // the observer's new menu appears
    EXPECT_EQ(receiver.chosenTags, QList<qint64>{3});
    EXPECT_FALSE(highlightedWhileOpen.first());   // no highlighting
    // Fixed offset (12, 6), 5 points lower for a 20-point button.
    EXPECT_EQ(Menu::lastPopUp().globalPosition, globalAt(QPointF(112, 50 + 20 - 6 - 5)));
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ImagePopUpButtonTest, LooksLikeImageButtons)
{
    root->setFrame(QRectF(0, 0, 120, 40));
    auto* popUp = add<ImagePopUpButton>(QRectF(8, 10, 20, 20));
    auto* mine = add<MyImagePopUpButton>(QRectF(36, 10, 20, 20));
    auto* bordered = add<BorderlessImageButton>(QRectF(64, 8, 40, 24));
    bordered->setImage(icon());
    bordered->setImagePosition(BorderlessImageButton::ImagePosition::ImageOnly);
    const QImage shot = root->imageWithSubviews();
    shot.save(Testing::testRoot() + "/popup-buttons.png");
    // Each image drawn whole at 16 points, centred in its 20-point button.
    EXPECT_EQ(popUp->imageRect(), QRectF(2, 2, 16, 16));
    // The margin is (20 - 16) / 2 = 2 points on each side.
    EXPECT_EQ(mine->imageRect(), QRectF(2, 2, 16, 16));
    // (18, 20) is the middle of the first button, 8 + 10 across and 10 + 10 in the 40-point
    // height, so its image must have painted there.
    EXPECT_NE(shot.pixelColor(18, 20).alpha(), 0);
}

} // namespace ImagePopUpButtonTestDetail

#include "ImagePopUpButtonTest.moc"
