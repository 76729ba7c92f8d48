#pragma once

#include "Platform/UI/Button.h"
#include "Platform/UI/View.h"

#include <QPointer>
#include <QString>

// The base of the views a sheet's delegate returns for the state without a
// root object: a text at the top (the top 80 points, bold, centred, with a
// white shadow), the picture "NoPersonPresentImage" fitted into the middle,
// and an optional recessed button centred in the bottom 30 points (made
// when a button text is given). 400 × 400 to begin with; the sheet fits it
// into its bounds inset by 32. Not flipped. Main thread only.
class BaseEditSheetViewPlaceholderView : public Platform::View {
    Q_OBJECT
public:
    // The button sends action (a selector) to target; no text, no button.
    BaseEditSheetViewPlaceholderView(QObject* buttonTarget, const QString& buttonAction, const QString& buttonText);
    ~BaseEditSheetViewPlaceholderView() override;

    // The text drawn above the picture; none in the base.
    virtual QString placeholderText() const { return QString(); }
    Platform::Button* button() const { return button_.data(); }

    // Where the picture goes in bounds b.
    static QRectF pictureRectInBounds(const QRectF& b, const QSizeF& pictureSize);
    // Where the text goes in bounds b.
    static QRectF textRectInBounds(const QRectF& b);

    void drawRect(const QRectF& dirtyRect) override;

private:
    QPointer<Platform::Button> button_;
};
