#pragma once

#include "Classes/Foundation/BaseFloatingWidget.h"

#include <QImage>
#include <QPointer>
#include <QString>

class BezelButton;
class FlippedNSView;

// A popover with a column of push buttons (icon and title), each with its own
// target and action. Buttons stack downwards, 28 points high with 2 points
// above each; the content widens to fit the longest title.
class ButtonsOptionsWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    static constexpr double initialWidth = 50;
    static constexpr double buttonHeight = 28;
    static constexpr double buttonSpacing = 2;
    static constexpr double titleFontSize = 11;
    static constexpr double measuringFontSize = 10;
    static constexpr double extraWidth = 64;

    explicit ButtonsOptionsWidget(QObject* parent = nullptr);
    ~ButtonsOptionsWidget() override;

    // Makes the content that much taller, leaving a gap before the next button.
    void insertSpacing(int spacing);
    // The button belongs to the content view.
    BezelButton* addButtonWithTitle(const QString& title, const QImage& icon, QObject* target, const QString& action);
    // Every subview of the content goes; its size stays.
    void removeAllButtons();

    // Shown again after buttons changed: the popover follows the content first.
    void showWithRect(const QRectF& rect, Platform::View* ofView, Platform::RectEdge preferredEdge) override;

private:
    QPointer<FlippedNSView> ownContentView_;
};
