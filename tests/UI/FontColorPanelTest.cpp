#include "Platform/Base/Object.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/ColorPanel.h"
#include "Platform/UI/FontPanel.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Window.h"

#include "support/TestSupport.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace FontColorPanelTestFile {

// A text box editor: converts its font with the panel's change, as an inspector does.
class FontEditor : public QLineEdit {
    Q_OBJECT
public:
    QFont edited;
    int changes = 0;
    Q_INVOKABLE void changeFont(QObject* sender)
    {
        ++changes;
        auto* panel = qobject_cast<Platform::FontPanel*>(sender);
        if (panel) edited = panel->panelConvertFont(edited);
    }
};

// A chart object with a colour the inspector edits.
class Box : public Platform::Object {
public:
    QString className() const override { return QStringLiteral("FontColorPanelTestBox"); }
    QVariant valueForKey(const QString& key) const override
    {
        if (key == QLatin1String("fillColor")) return fill_;
        return Object::valueForKey(key);
    }

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override
    {
        if (key == QLatin1String("fillColor")) fill_ = value.value<QColor>();
        else Object::applyValueForKey(value, key);
    }

private:
    QColor fill_ = Qt::red;
};

class ColorTarget : public QObject {
    Q_OBJECT
public:
    QList<QColor> received;
    Q_INVOKABLE void colorChanged(QObject* sender) { received << qobject_cast<Platform::ColorWell*>(sender)->color(); }
};

QFont font(const QString& family, int size, bool bold = false, bool italic = false)
{
    QFont f(family);
    f.setPixelSize(size);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

void click(QWidget* widget)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

} // namespace FontColorPanelTestFile

using namespace FontColorPanelTestFile;

TEST(FontPanel, AFontChosenInThePanelReachesTheFirstResponderAsAChange)
{
    Platform::Window window(QSizeF(300, 100));
    window.setContentView(new Platform::View);
    auto* editor = new FontEditor;
    editor->setParent(window.contentView());
    window.makeKeyAndOrderFront();
    ASSERT_TRUE(window.makeFirstResponder(editor));

    const QString sans = Platform::Fonts::systemFontFamily();
    editor->edited = font(QStringLiteral("Liberation Serif"), 20, false, true);
    Platform::FontPanel* panel = Platform::FontPanel::sharedFontPanel();
    panel->setPanelFont(font(sans, 12), false);
    // Nothing chosen yet: converting changes nothing.
    EXPECT_EQ(panel->panelConvertFont(editor->edited), editor->edited);

    // The user picks a larger size in the chooser: only the size reaches the editor's own font.
    panel->orderFront();
    ASSERT_NE(panel->dialog(), nullptr);
    QFont larger(sans);
    larger.setPointSize(16);
    panel->dialog()->setCurrentFont(larger);
    EXPECT_EQ(editor->changes, 1);
    EXPECT_EQ(Platform::Fonts::pointSize(editor->edited), 16);
    EXPECT_EQ(editor->edited.family(), QStringLiteral("Liberation Serif"));
    EXPECT_TRUE(editor->edited.italic());
    panel->orderOut();
    EXPECT_FALSE(panel->isVisible());
}

TEST(FontPanel, EachAttributeTheUserChangedIsAppliedAndTheRestKept)
{
    const QString sans = Platform::Fonts::systemFontFamily();
    const QFont base = font(sans, 12);
    const QFont selected = font(QStringLiteral("Liberation Serif"), 20, false, true);
    struct Case {
        const char* name;
        QFont chosen;
        QFont expected;
    };
    const Case cases[] = {
        {"size", font(sans, 16), font(QStringLiteral("Liberation Serif"), 16, false, true)},
        {"family", font(QStringLiteral("Liberation Mono"), 12), font(QStringLiteral("Liberation Mono"), 20, false, true)},
        {"bold", font(sans, 12, true), font(QStringLiteral("Liberation Serif"), 20, true, true)},
        {"upright", font(sans, 12, false, false), selected}, // the base was upright already: no change
        {"size and bold", font(sans, 9, true), font(QStringLiteral("Liberation Serif"), 9, true, true)},
    };
    Platform::FontPanel* panel = Platform::FontPanel::sharedFontPanel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel->setPanelFont(base, true);
        EXPECT_TRUE(panel->isMultiple());
        panel->chooseFont(c.chosen); // nobody answers changeFont: here; the change is kept all the same
        const QFont converted = panel->panelConvertFont(selected);
        EXPECT_EQ(converted.family(), c.expected.family());
        EXPECT_EQ(Platform::Fonts::pointSize(converted), Platform::Fonts::pointSize(c.expected));
        EXPECT_EQ(Platform::Fonts::isBold(converted), Platform::Fonts::isBold(c.expected));
        EXPECT_EQ(converted.italic(), c.expected.italic());
    }
}

TEST(ColorPanel, AWellServedByThePanelTakesTheColourWritesItBackAndSendsItsAction)
{
    auto box = Platform::make<Box>();
    ColorTarget target;
    Platform::ColorWell well;
    Platform::ColorWell other;
    ASSERT_TRUE(Platform::bind(&well, Platform::ValueBinding, Platform::toVariant(box), QStringLiteral("fillColor")));
    EXPECT_EQ(well.color(), QColor(Qt::red));
    well.setTarget(&target);
    well.setAction(QStringLiteral("colorChanged:"));

    Platform::ColorPanel* panel = Platform::ColorPanel::sharedColorPanel();
    panel->setShowsAlpha(true);
    click(&well);
    EXPECT_TRUE(well.isActive());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->color(), QColor(Qt::red));
    ASSERT_NE(panel->dialog(), nullptr);
    EXPECT_TRUE(panel->dialog()->testOption(QColorDialog::ShowAlphaChannel));

    // Picking in the chooser: the well, the bound object and the target all get it, alpha kept.
    const QColor translucentBlue(0, 0, 255, 128);
    panel->dialog()->setCurrentColor(translucentBlue);
    EXPECT_EQ(well.color(), translucentBlue);
    EXPECT_EQ(box->valueForKey(QStringLiteral("fillColor")).value<QColor>(), translucentBlue);
    ASSERT_FALSE(target.received.isEmpty()); // the chooser may pass through the opaque colour first
    EXPECT_EQ(target.received.constLast(), translucentBlue);

    // The model changing shows in the well; another well taking over leaves this one alone.
    box->setValueForKey(QColor(Qt::green), QStringLiteral("fillColor"));
    EXPECT_EQ(well.color(), QColor(Qt::green));
    click(&other);
    EXPECT_FALSE(well.isActive());
    panel->chooseColor(Qt::yellow);
    EXPECT_EQ(well.color(), QColor(Qt::green));
    EXPECT_EQ(other.color(), QColor(Qt::yellow));
}

TEST(ColorPanel, WithoutAlphaShownAPickedColourIsOpaque)
{
    Platform::ColorPanel* panel = Platform::ColorPanel::sharedColorPanel();
    panel->setShowsAlpha(false);
    Platform::ColorWell well;
    well.activate();
    panel->chooseColor(QColor(10, 20, 30, 40));
    EXPECT_EQ(well.color(), QColor(10, 20, 30));
    well.deactivate();
    EXPECT_EQ(panel->activeWell(), nullptr);
}

#include "FontColorPanelTest.moc"
