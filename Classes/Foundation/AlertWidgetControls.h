#pragma once

#include "Platform/UI/View.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QString>

// The small controls the alert, options and help widgets are made of: a push
// button drawn with one of the classic bezels, and a static text field. Both
// keep AppKit's geometry (frame, autoresizing mask) as every View does.

// A button that sends its action (a selector naming a Q_INVOKABLE of the
// target that takes the sender) to its target when clicked.
class BezelButton : public Platform::View {
    Q_OBJECT
public:
    // The classic bezel styles (AppKit's values) this layer draws.
    enum BezelStyle : int {
        BezelStyleRounded = 1,
        BezelStyleTexturedSquare = 8,
        BezelStyleHelpButton = 9,
        BezelStyleRoundRect = 12,
    };
    // Where the image sits relative to the title (AppKit's values).
    enum ImagePosition : int { NoImage = 0, ImageOnly = 1, ImageLeft = 2 };
    // How the image is scaled into its place (AppKit's values).
    enum ImageScaling : int { ImageScaleProportionallyDown = 0, ImageScaleAxesIndependently = 1, ImageScaleNone = 2 };

    explicit BezelButton(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    bool isFlipped() const override { return true; }

    QString title() const { return title_; }
    void setTitle(const QString& title);
    QImage image() const { return image_; }
    void setImage(const QImage& image);
    int imagePosition() const { return imagePosition_; }
    void setImagePosition(int position);
    int imageScaling() const { return imageScaling_; }
    void setImageScaling(int scaling) { imageScaling_ = scaling; }
    int bezelStyle() const { return bezelStyle_; }
    void setBezelStyle(int style);
    // The title's font (the documented name; Qt's own is QWidget::font).
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);
    qint64 tag() const { return tag_; }
    void setTag(qint64 tag) { tag_ = tag; }
    QObject* target() const { return target_.data(); }
    void setTarget(QObject* target) { target_ = target; }
    QString action() const { return action_; }
    void setAction(const QString& action) { action_ = action; }
    bool isHighlighted() const { return highlighted_; }

    // Width for the title (and image) with the bezel's padding, whole points;
    // the height is the bezel's own (the frame's height is kept when set).
    QSizeF fittingSize() const;
    Q_INVOKABLE void sizeToFit();
    // As a click would: sends the action to the target. False when nobody answered.
    Q_INVOKABLE bool performClick();

protected:
    void drawRect(const QRectF& dirtyRect) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void drawHelpBezel(class QPainter* painter, const QRectF& rect) const;
    QSizeF imageSizeFor(double height) const;

    QString title_;
    QImage image_;
    int imagePosition_ = NoImage;
    int imageScaling_ = ImageScaleProportionallyDown;
    int bezelStyle_ = BezelStyleRounded;
    QFont font_;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
    qint64 tag_ = 0;
    QPointer<QObject> target_;
    QString action_;
    bool highlighted_ = false;
    bool tracking_ = false;
};

// A label: text drawn from the top of its frame, wrapped at word boundaries
// (or on one line, truncated at the tail), never edited or selected here.
class StaticTextField : public Platform::View {
    Q_OBJECT
public:
    explicit StaticTextField(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    QString stringValue() const { return stringValue_; }
    void setStringValue(const QString& value);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color);
    bool wraps() const { return wraps_; }
    void setWraps(bool on);
    // Kept for callers; the field draws neither a bezel nor a background
    // unless asked, and is never editable or selectable.
    bool isBordered() const { return bordered_; }
    void setBordered(bool on);
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool on);
    bool isEditable() const { return editable_; }
    void setEditable(bool on) { editable_ = on; }
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool on) { selectable_ = on; }

protected:
    void drawRect(const QRectF& dirtyRect) override;

private:
    QString stringValue_;
    QFont font_;
    QColor textColor_ = QColor(0, 0, 0);
    bool wraps_ = true;
    bool bordered_ = false;
    bool drawsBackground_ = false;
    bool editable_ = false;
    bool selectable_ = false;
};
