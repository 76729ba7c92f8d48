#pragma once

#include "Platform/UI/View.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>

// Positions of addView(view, adjust, position), addSpacerWithWidth and flushPosition.
enum ButtonBarPosition : int {
    ButtonBarPositionCenter = 0,
    ButtonBarPositionLeft = 1,
    ButtonBarPositionRight = 2,
    ButtonBarPositionCustom = 3,
};

// An item view that tells the bar its width; other views are placed with
// their current frame width.
class ButtonBarViewProtocol {
public:
    virtual ~ButtonBarViewProtocol() = default;
    virtual qint64 requiredWidth() const = 0;
};

// The bar background: gradient, lines, shadows and rounded bottom corners,
// in a second colour while its window is not main (when one is set).
//
// Delegate of ButtonBar (a QObject held weakly) places the custom views when
// it declares
//   Q_INVOKABLE void buttonBar(ButtonBar* bar, const QList<Platform::View*>& customViews, const QRectF& bounds);
class Bar : public Platform::View {
    Q_OBJECT

public:
    explicit Bar(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~Bar() override;

    // Setting a field does not redisplay the bar.
    bool drawBlackLineAtTop() const { return drawBlackLineAtTop_; }
    void setDrawBlackLineAtTop(bool on) { drawBlackLineAtTop_ = on; }
    bool drawBlackLineAtBottom() const { return drawBlackLineAtBottom_; }
    void setDrawBlackLineAtBottom(bool on) { drawBlackLineAtBottom_ = on; }
    bool hasTopShadow() const { return hasTopShadow_; }
    void setHasTopShadow(bool on) { hasTopShadow_ = on; }
    bool hasLeftShadow() const { return hasLeftShadow_; }
    void setHasLeftShadow(bool on) { hasLeftShadow_ = on; }
    int bottomCornerRounding() const { return bottomCornerRounding_; }
    void setBottomCornerRounding(int radius) { bottomCornerRounding_ = radius; }
    QColor baseColor() const { return baseColor_; }
    void setBaseColor(const QColor& color) { baseColor_ = color; }
    // Invalid (nil): the base colour is used whatever the window's state.
    QColor inactiveBaseColor() const { return inactiveBaseColor_; }
    void setInactiveBaseColor(const QColor& color) { inactiveBaseColor_ = color; }

    void keyWindowChanged();
    void drawRect(const QRectF& dirtyRect) override;
    // The hook subclasses override to paint differently; Bar uses neither argument.
    virtual void drawContentWithClipRect(const QRectF& clipRect, const QPointF& patternPhase);

protected:
    // Whether the bar's window is the main window (false without a window).
    bool windowIsMain() const;

private:
    bool drawBlackLineAtTop_ = true;
    bool drawBlackLineAtBottom_ = true;
    bool hasTopShadow_ = false;
    bool hasLeftShadow_ = false;
    int bottomCornerRounding_ = 0;
    QColor baseColor_;
    QColor inactiveBaseColor_;
};

// A bar holding item views at the centre, left, right and custom positions.
// Every added view is a subview of the bar and sits in at most one group.
class ButtonBar : public Bar {
    Q_OBJECT

public:
    explicit ButtonBar(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~ButtonBar() override;

    qint64 widthOfViews(const QList<Platform::View*>& views) const;
    void alignViews(const QList<Platform::View*>& views, qint64 startXPosition);
    qint64 widthOfCurrentLeftViews() const { return widthOfViews(leftViews_); }
    qint64 widthOfCurrentRightViews() const { return widthOfViews(rightViews_); }
    qint64 widthOfCurrentCenterViews() const { return widthOfViews(centerViews_); }
    // Lays out the three groups and asks the delegate to place the custom views.
    void alignViews();
    void frameChanged();

    // The bar takes the view as a subview; nothing is laid out here.
    void addView(Platform::View* view, bool adjustHeight, int position);
    void addSpacerWithWidth(qint64 width, int position);
    void beginPopulating();
    void endPopulating();
    void flush();
    void flushPosition(int position);
    bool hasItems() const;
    void setSpaceAtTopAndBottom(int) {}
    void addEmtpySpace(int, bool) {}
    void addView(Platform::View* view, bool adjustHeight, bool atRightSide);

    QObject* delegate() const { return delegate_.data(); }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }
    qint64 spaceBetweenViews() const { return spaceBetweenViews_; }
    void setSpaceBetweenViews(qint64 space) { spaceBetweenViews_ = space; }

    const QList<Platform::View*>& leftViews() const { return leftViews_; }
    const QList<Platform::View*>& rightViews() const { return rightViews_; }
    const QList<Platform::View*>& centerViews() const { return centerViews_; }
    const QList<Platform::View*>& customLayoutedViews() const { return customLayoutedViews_; }
    qint64 beginEndBlockCount() const { return beginEndBlockCount_; }

    // --- The look of bar buttons (drawn on the current context).
    static void drawButtonBorderShadowsInRect(const QRectF& rect, qreal alpha);
    static void drawButtonBorderInRect(const QRectF& rect, bool isDown, bool enabled, bool highlighted,
                                       bool windowIsKey, int style);
    static void drawButtonInRect(const QRectF& rect, const QImage& image, const QImage& invertedImage,
                                 const QString& label, const QFont& labelFont, bool isHighlighted, qreal alpha);
    static void drawButtonInRect(const QRectF& rect, const QImage& image, const QImage& invertedImage,
                                 const QString& label, const QFont& labelFont, bool isHighlighted, qreal alpha,
                                 const QImage& glowImage, qreal glowStrength, int borderStyle, qreal imageInset,
                                 const QPointF& imageOffset);
    // Images 4 points wider and higher than the mask; null for a null mask.
    static QImage buttonImageWithMaskImage(const QImage& mask);
    static QImage invertedButtonImageWithMaskImage(const QImage& mask);
    static QImage glowButtonImageWithMaskImage(const QImage& mask);

private:
    void removeGroupViews(QList<Platform::View*>& group);

    QPointer<QObject> delegate_;
    QList<Platform::View*> leftViews_;
    QList<Platform::View*> rightViews_;
    QList<Platform::View*> centerViews_;
    QList<Platform::View*> customLayoutedViews_;
    qint64 spaceBetweenViews_ = 16;
    qint64 beginEndBlockCount_ = 0;
};

// An empty gap of a given width.
class ButtonBarSpacer : public Platform::View, public ButtonBarViewProtocol {
    Q_OBJECT

public:
    explicit ButtonBarSpacer(qint64 spacing, QWidget* parent = nullptr);
    qint64 spacing() const { return spacing_; }
    qint64 requiredWidth() const override { return spacing_; }

private:
    qint64 spacing_;
};

// One embossed text, vertically centred, truncated in the middle.
class ButtonBarText : public Platform::View, public ButtonBarViewProtocol {
    Q_OBJECT

public:
    explicit ButtonBarText(QWidget* parent = nullptr);

    // Setters neither redisplay nor re-lay out the bar.
    QString text() const { return text_; }
    void setText(const QString& text) { text_ = text; }
    QFont font() const { return font_; }
    void setFont(const QFont& font) { font_ = font; }
    float opacity() const { return opacity_; }
    void setOpacity(float opacity) { opacity_ = opacity; }
    float embossStrength() const { return embossStrength_; }
    void setEmbossStrength(float strength) { embossStrength_ = strength; }

    qint64 requiredWidth() const override;
    void drawRect(const QRectF& dirtyRect) override;

private:
    QString text_;
    QFont font_;
    float opacity_ = 0.75f;
    float embossStrength_ = 1.0f;
};

// A text over a smaller subtitle.
class ButtonBarTextWithSubtitle : public Platform::View, public ButtonBarViewProtocol {
    Q_OBJECT

public:
    explicit ButtonBarTextWithSubtitle(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text) { text_ = text; }
    QFont font() const { return font_; }
    void setFont(const QFont& font) { font_ = font; }
    QString subtitle() const { return subtitle_; }
    void setSubtitle(const QString& subtitle) { subtitle_ = subtitle; }
    QFont subtitleFont() const { return subtitleFont_; }
    void setSubtitleFont(const QFont& font) { subtitleFont_ = font; }
    float opacity() const { return opacity_; }
    void setOpacity(float opacity) { opacity_ = opacity; }
    float embossStrength() const { return embossStrength_; }
    void setEmbossStrength(float strength) { embossStrength_ = strength; }

    qint64 requiredWidth() const override;
    void drawRect(const QRectF& dirtyRect) override;

private:
    QString text_;
    QFont font_;
    QString subtitle_;
    QFont subtitleFont_;
    float opacity_ = 0.75f;
    float embossStrength_ = 1.0f;
};
