#pragma once

#include "Platform/UI/Button.h"
#include "Platform/UI/View.h"

#include <QList>
#include <QPointer>

// A list (a table or outline widget) filling a view above a row of buttons
// along its bottom, laid out again as the view resizes; y grows down. The
// selectors of event types and history categories are made of it.
class ListAboveButtonsView : public Platform::View {
public:
    static constexpr double ButtonRowHeight = 32;

    using Platform::View::View;
    bool isFlipped() const override { return true; }

    QPointer<QWidget> list;
    QList<QPointer<Platform::Button>> buttons;

    void layOut();

protected:
    void resizeEvent(QResizeEvent* event) override;
};
