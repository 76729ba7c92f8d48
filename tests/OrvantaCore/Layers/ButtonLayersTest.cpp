/*
 * Drives TextButtonLayer and ButtonLayer through clicks, hover, holding and rendering. Clicks
 * enter through a host view, which finds the button by its point, or go straight to the button's
 * own mouse methods where only its look matters. The action then reaches a Receiver by method
 * name, or a handler function, with the layer as sender. Looks are checked by rendering the layer
 * into an image and reading single pixels.
 */
#include "OrvantaCore/Layers/ButtonLayers.h"

#include "Platform/Base/RunLoop.h"
#include "Platform/UI/GraphicsContext.h"
#include "tests/support/TestSupport.h"

#include <QObject>
#include <gtest/gtest.h>

namespace ButtonLayersTestFile {

// Methods are named by strings in setAction, so they have to be known to Qt's meta-object: this
// needs Q_OBJECT, Q_INVOKABLE and the .moc file included at the end.
class Receiver : public QObject {
    Q_OBJECT

public:
    QList<Platform::Layer*> senders;
    int plainCalls = 0;
    // Answers "openTree:"; the trailing colon stands for the one argument, the sender.
    Q_INVOKABLE void openTree(Platform::Layer* sender) { senders.append(sender); }
    // Answers the name without a colon. It gets no sender, so it can only count.
    Q_INVOKABLE void addStartPerson() { ++plainCalls; }
};

Platform::Event mouse(Platform::EventType type, const QPointF& point, QWidget* window)
{
    return Platform::Event::mouseEvent(type, point, 0, 0, window, 1);
}

// A host view with one button at (20, 20, 100, 30).
struct ButtonHost {
    BaseCALayerNSView host{QRectF(0, 0, 200, 100)};

    // Gives each button the same frame, x 20 to 120 and y 20 to 50. kInside and kOutside are
    // chosen for it and must change with it.
    void add(Platform::Layer* button)
    {
        button->setFrame(QRectF(20, 20, 100, 30));
        host.hostLayer()->addSublayer(button);
    }
    void down(const QPointF& p) { host.mouseDown(mouse(Platform::EventType::LeftMouseDown, p, &host)); }
    void up(const QPointF& p) { host.mouseUp(mouse(Platform::EventType::LeftMouseUp, p, &host)); }
    // Sends no drag in between, so the button has to judge inside or outside from the release
    // point alone.
    void click(const QPointF& from, const QPointF& to)
    {
        down(from);
        up(to);
    }
};

const QPointF kInside(60, 35);
const QPointF kOutside(160, 80);

// Draws into memory, with ImageFocus providing the context for the image. The background stays
// visible where the layer draws nothing, so tests can recognise untouched pixels.
QImage render(Platform::Layer* layer, const QSize& size, const QColor& background = Qt::white)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    Platform::ImageFocus focus(image);
    layer->renderInContext(focus.context());
    return image;
}

QImage solid(const QColor& color, const QSize& size = QSize(16, 16))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// The leftmost column holding a pixel close to colour, or -1.
int leftmostColumnOf(const QImage& image, const QColor& color)
{
    // Goes column by column from the left, so the first match is the answer and the scan can stop.
    // Each channel may be off by up to 29, which lets slightly blended pixels count.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) < 30 && std::abs(c.green() - color.green()) < 30
                && std::abs(c.blue() - color.blue()) < 30)
                return x;
        }
    return -1;
}

void saveForLooking(const QImage& image, const QString& name)
{
    // Set ORVANTA_LAYER_PNG_DIR to look at the rendered buttons.
    const QString dir = qEnvironmentVariable("ORVANTA_LAYER_PNG_DIR");
    // Without the variable nothing is saved, so ordinary runs write no files.
    if (!dir.isEmpty()) image.save(dir + QLatin1Char('/') + name);
}

} // namespace ButtonLayersTestFile

using namespace ButtonLayersTestFile;

// Both kinds of button: a click inside sends the action once with the layer as
// sender; a release outside or a disabled button sends nothing.
TEST(ButtonLayers, ActionGoesOutOnReleaseInsideOnly)
{
    // The common base is enough to hold both kinds in one list; the setters are reached through
    // the casts below.
    const QList<Platform::Ref<CALayerResponder>> buttons{TextButtonLayer::layer(), ButtonLayer::layer()};
    for (const auto& button : buttons) {
        SCOPED_TRACE(typeid(*button).name());
        ButtonHost f;
        Receiver receiver;
        f.add(button.get());
        // One of the two casts gives null for each button, and text then serves as the switch
        // between the kinds.
        auto* text = dynamic_cast<TextButtonLayer*>(button.get());
        auto* image = dynamic_cast<ButtonLayer*>(button.get());
        auto setEnabled = [&](bool on) { text ? text->setEnabled(on) : image->setEnabled(on); };
        if (text) {
            text->setTarget(&receiver);
            text->setAction(QStringLiteral("openTree:"));
        } else {
            image->setTarget(&receiver);
            image->setAction(QStringLiteral("openTree:"));
        }

        // The release is a little off the press, at (65, 37), but still in the button.
        f.click(kInside, kInside + QPointF(5, 2));
        EXPECT_EQ(receiver.senders, (QList<Platform::Layer*>{button.get()}));
        f.click(kInside, kOutside);
        EXPECT_EQ(receiver.senders.size(), 1);
        setEnabled(false);
        f.click(kInside, kInside);
        EXPECT_EQ(receiver.senders.size(), 1);
        // Enabling again must be enough: disabling loses neither target nor action.
        setEnabled(true);
        f.click(kInside, kInside);
        EXPECT_EQ(receiver.senders.size(), 2);
    }
}

TEST(ButtonLayers, SelectorsHandlersAndMissingTargets)
{
    ButtonHost f;
    Receiver receiver;
    auto button = TextButtonLayer::layer();
    f.add(button.get());

    // No colon: the method without arguments.
    button->setTarget(&receiver);
    button->setAction(QStringLiteral("addStartPerson"));
    f.click(kInside, kInside);
    EXPECT_EQ(receiver.plainCalls, 1);
    EXPECT_TRUE(receiver.senders.isEmpty());

    // A method the target lacks (or the wrong arity) logs once and nothing breaks.
    button->setAction(QStringLiteral("addStartPerson:"));
    // Clicked twice, so that the count of 1 below proves that the message is not repeated.
    f.click(kInside, kInside);
    f.click(kInside, kInside);
    EXPECT_EQ(receiver.plainCalls, 1);
    const QStringList missing = Testing::capturedLog().filter(QStringLiteral("does not answer addStartPerson:"));
    EXPECT_EQ(missing.size(), 1);

    // A target that went away.
    {
        // Destroyed at the end of this block while it is still set as the target. The button must
        // notice this and not call into it.
        Receiver gone;
        button->setTarget(&gone);
        button->setAction(QStringLiteral("openTree:"));
    }
    f.click(kInside, kInside);
    EXPECT_TRUE(Testing::logContains(QStringLiteral("no target for action openTree:")));

    // A handler for code that is not a QObject.
    QList<Platform::Layer*> handled;
    // Works although the last target is gone, since a handler needs none. It refers to the local
    // list, which has to exist for as long as clicks can arrive.
    button->setActionHandler([&](Platform::Layer* sender) { handled.append(sender); });
    f.click(kInside, kInside);
    EXPECT_EQ(handled, (QList<Platform::Layer*>{button.get()}));
}

// Hover brightens the background unless switched off; a press darkens it.
TEST(ButtonLayers, TextButtonHoverAndPressedLooks)
{
    ButtonHost f;
    auto button = TextButtonLayer::layer();
    // The button is in no host here; the mouse methods are called on it directly, and the host
    // only serves as the events' window.
    button->setFrame(QRectF(0, 0, 100, 30));
    button->setBackgroundColor(QColor(100, 100, 160));
    const QPoint probe(4, 15); // background, clear of the title
    const QColor plain = render(button.get(), QSize(100, 30)).pixelColor(probe);

    button->mouseEntered();
    const QColor hovered = render(button.get(), QSize(100, 30)).pixelColor(probe);
    EXPECT_GT(hovered.lightness(), plain.lightness() + 20);
    // The pointer still counts as over the button, so the switch alone must take the brightening
    // away.
    button->setMouseOverHighlight(false);
    EXPECT_EQ(render(button.get(), QSize(100, 30)).pixelColor(probe), plain);
    button->mouseExited();

    button->mouseDown(mouse(Platform::EventType::LeftMouseDown, QPointF(), &f.host));
    EXPECT_TRUE(button->isPressed());
    EXPECT_LT(render(button.get(), QSize(100, 30)).pixelColor(probe).lightness(), plain.lightness() - 10);
    // A release reported as outside sends no action but must end the pressed look all the same.
    button->mouseUp(mouse(Platform::EventType::LeftMouseUp, QPointF(), &f.host), false, false);
    EXPECT_EQ(render(button.get(), QSize(100, 30)).pixelColor(probe), plain);
}

TEST(ButtonLayers, RequiredWidthCoversTitleIconAndPaddings)
{
    auto button = TextButtonLayer::layer();
    // Without title and icon only the two paddings remain.
    EXPECT_EQ(button->requiredWidth(), qint64(2 * TextButtonLayer::kHorizontalPadding));
    button->setTitle(QStringLiteral("Open"));
    const qint64 shortTitle = button->requiredWidth();
    button->setTitle(QStringLiteral("Open the family tree"));
    const qint64 longTitle = button->requiredWidth();
    EXPECT_GT(longTitle, shortTitle + 40);
    button->setTitleFontSize(20);
    EXPECT_GT(button->requiredWidth(), longTitle + 20);
    // Back at 13 the title must be as wide as when longTitle was measured, or the last check would
    // not isolate the icon.
    button->setTitleFontSize(13);
    button->setIcon(solid(Qt::red));
    button->setIconWidth(24);
    button->setIconXSpacing(6);
    // Icon width 24 plus spacing 6 makes 30. The image's own width of 16 does not enter into it.
    EXPECT_EQ(button->requiredWidth(), longTitle + 30);
}

// The icon sits at the left edge, or right before the centred title.
TEST(ButtonLayers, TextButtonPlacesItsIcon)
{
    auto button = TextButtonLayer::layer();
    button->setFrame(QRectF(0, 0, 240, 30));
    button->setTitle(QStringLiteral("Copy to the cloud"));
    button->setIcon(solid(Qt::red));
    button->setIconWidth(20);
    button->setIconXSpacing(4);
    button->setStandardLightWhiteBorderAndBackground();
    // Rendered over a bluish backdrop, so that neither it nor the light border can pass for the
    // red of the icon.
    const int atEdge = leftmostColumnOf(render(button.get(), QSize(240, 30), QColor(60, 90, 160)), Qt::red);
    EXPECT_NEAR(atEdge, TextButtonLayer::kHorizontalPadding, 1);

    button->setPlaceIconDirectlyOnLabel(true);
    const QImage beside = render(button.get(), QSize(240, 30), QColor(60, 90, 160));
    // The group is icon, spacing and title without the paddings. Centred in 240 it starts half its
    // width left of 120; a group of 140 would start at 50.
    const double group = button->requiredWidth() - 2 * TextButtonLayer::kHorizontalPadding;
    EXPECT_NEAR(leftmostColumnOf(beside, Qt::red), 120 - group / 2, 2);
    saveForLooking(beside, QStringLiteral("text-button-light-icon.png"));

    // The looks, for the eye.
    button->setPlaceIconDirectlyOnLabel(false);
    button->setStandardDarkBorderAndBackground();
    button->setTitleAlignment(0);
    saveForLooking(render(button.get(), QSize(240, 30), QColor(230, 230, 230)), QStringLiteral("text-button-dark.png"));
}

TEST(ButtonLayers, ImageButtonFitsItsImageAndDarkensWhilePressed)
{
    ButtonHost f;
    // Twice as wide as high: in the 40 by 40 frame it is scaled by 2 to 40 by 20, which leaves 10
    // empty rows above and below. So row 5 is backdrop, row 10 shows the image's top row and row
    // 20 its body.
    QImage arrow = solid(QColor(0, 160, 0), QSize(20, 10));
    // Marks one edge, so that a picture drawn upside down would be noticed.
    for (int x = 0; x < 20; ++x) arrow.setPixelColor(x, 0, Qt::red); // the top row
    auto button = ButtonLayer::layer();
    button->setFrame(QRectF(0, 0, 40, 40));
    button->setImage(arrow);
    const QImage normal = render(button.get(), QSize(40, 40));
    EXPECT_EQ(normal.pixelColor(20, 5), QColor(Qt::white)); // letterboxed
    EXPECT_EQ(normal.pixelColor(20, 10), QColor(Qt::red));  // upright
    EXPECT_EQ(normal.pixelColor(20, 20), QColor(0, 160, 0));
    saveForLooking(normal, QStringLiteral("image-button.png"));

    button->mouseDown(mouse(Platform::EventType::LeftMouseDown, QPointF(), &f.host));
    // The green was 160 in the normal state, so a value under 130 means a clear darkening.
    EXPECT_LT(render(button.get(), QSize(40, 40)).pixelColor(20, 20).green(), 130);
    button->mouseUp(mouse(Platform::EventType::LeftMouseUp, QPointF(), &f.host), true, false);
    button->setEnabled(false);
    const QColor disabled = render(button.get(), QSize(40, 40)).pixelColor(20, 20);
    // Red is 0 in the image and 255 in the backdrop, so half strength gives about 127.
    EXPECT_GT(disabled.red(), 100); // half strength over white
    // Dimming must leave the empty rows around the image as they were.
    EXPECT_EQ(render(button.get(), QSize(40, 40)).pixelColor(20, 5), QColor(Qt::white));
}

// Held down with a repeat interval: once at the press, then every interval,
// nothing at the release, and no timer afterwards.
TEST(ButtonLayers, RepeatWhileHeld)
{
    ButtonHost f;
    Receiver receiver;
    auto button = ButtonLayer::layer();
    f.add(button.get());
    button->setTarget(&receiver);
    button->setAction(QStringLiteral("openTree:"));
    button->setActionRepeatIntervalWhenMouseDown(0.5);

    f.down(kInside);
    EXPECT_EQ(receiver.senders.size(), 1);
    // Time moves on by exactly one interval, so one more action is due, not two.
    Testing::advance(0.5);
    EXPECT_EQ(receiver.senders.size(), 2);
    Testing::advance(0.5);
    EXPECT_EQ(receiver.senders.size(), 3);
    f.up(kInside);
    EXPECT_EQ(receiver.senders.size(), 3);
    EXPECT_FALSE(button->isRepeating());
    Testing::advance(2);
    EXPECT_EQ(receiver.senders.size(), 3);

    // Disabling or leaving the tree stops the repeat.
    f.down(kInside);
    Testing::advance(0.5);
    // 3 from before, 1 at the press and 1 after the interval.
    EXPECT_EQ(receiver.senders.size(), 5);
    // Disabled in the middle of the hold, with no release sent, so the button has to end the timer
    // itself.
    button->setEnabled(false);
    EXPECT_FALSE(button->isRepeating());
    Testing::advance(2);
    EXPECT_EQ(receiver.senders.size(), 5);

    button->setEnabled(true);
    // Starts a new hold although the former one never got its release; the press alone makes the
    // sixth action.
    f.down(kInside);
    EXPECT_EQ(receiver.senders.size(), 6);
    // The local Ref keeps the button alive outside the tree, so it can still be asked whether it
    // repeats.
    button->removeFromSuperlayer();
    Testing::advance(2);
    EXPECT_EQ(receiver.senders.size(), 6);
    EXPECT_FALSE(button->isRepeating());
    // This release arrives after the button has left the tree; neither it nor the broken-off hold
    // may leave work in the run loop.
    f.up(kInside);
    EXPECT_EQ(Platform::RunLoop::main().pendingCount(), 0);
}

#include "ButtonLayersTest.moc"
