#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class QColorDialog;

namespace Platform {

class ColorWell;

// The application's one colour panel: a non-modal colour chooser beside the
// windows, showing an opacity control when showsAlpha is on (off by
// default; turning it on stays on for later uses). A colour the user picks
// goes to the active colour well (ColorWell), else as "changeColor:" along
// the responder chain with the panel as sender; a receiver reads color().
class ColorPanel : public QObject {
    Q_OBJECT
public:
    static ColorPanel* sharedColorPanel();
    static bool sharedColorPanelExists();

    bool showsAlpha() const { return showsAlpha_; }
    void setShowsAlpha(bool shows);

    // The colour shown; setting it sends nothing.
    QColor color() const { return color_; }
    void setColor(const QColor& color);

    void orderFront();
    void orderOut();
    bool isVisible() const;
    QColorDialog* dialog() const;

    // The well the panel serves, or null.
    ColorWell* activeWell() const { return activeWell_; }

    // What the chooser does when the user picks a colour (tests call it
    // too). Without alpha shown the colour is taken opaque.
    void chooseColor(const QColor& color);

    Q_SIGNAL void colorChosen(const QColor& color);

private:
    friend class ColorWell;
    explicit ColorPanel(QObject* parent);
    ~ColorPanel() override;
    void setActiveWell(ColorWell* well);

    bool showsAlpha_ = false;
    QColor color_ = Qt::white;
    QPointer<QColorDialog> dialog_;
    QPointer<ColorWell> activeWell_;
    bool settingDialog_ = false;
};

// A colour swatch control, as nibs place them in inspectors. A click makes
// it the active well (one at a time) and brings the shared colour panel
// forward showing its colour; colours picked there become the well's, are
// written back through its "value" binding and send its action (a selector
// name, to its target or along the responder chain) with the well as
// sender. Bind "value" to a QColor key (an invalid value shows as clear).
class ColorWell : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("exposedBindings", "value")
    Q_PROPERTY(QVariant value READ value WRITE setValue)
public:
    explicit ColorWell(QWidget* parent = nullptr);
    ~ColorWell() override;

    QColor color() const { return color_; }
    // Sets the colour shown (and the panel's, while active); sends nothing.
    void setColor(const QColor& color);
    QVariant value() const { return color_; }
    void setValue(const QVariant& value);

    bool isActive() const;
    // Makes this the panel's well and shows the panel. exclusive is kept for
    // callers; one well is active at a time either way.
    void activate(bool exclusive = true);
    void deactivate();

    bool isBordered() const { return bordered_; }
    void setBordered(bool bordered);

    QObject* target() const { return target_; }
    void setTarget(QObject* target) { target_ = target; }
    QString action() const { return action_; }
    void setAction(const QString& action) { action_ = action; }

    // What the panel does with a picked colour while the well is active.
    void takeColorFromPanel(const QColor& color);

    QSize sizeHint() const override { return QSize(44, 23); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor color_;
    bool bordered_ = true;
    QPointer<QObject> target_;
    QString action_;
};

} // namespace Platform
