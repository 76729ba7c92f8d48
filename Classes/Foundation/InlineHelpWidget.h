#pragma once

#include "Classes/Foundation/AlertWidgetControls.h"
#include "Classes/Foundation/BaseFloatingWidget.h"

#include <QMutex>
#include <QPointer>
#include <QString>

// A help text in a popover: the content is a wrapping text field 300 points
// wide and as high as the text needs (plus 4 points).
class InlineHelpWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    static constexpr double fieldWidth = 300;
    static constexpr double initialFieldHeight = 900;
    static constexpr double measuringInset = 8;
    static constexpr double measuringHeightLimit = 1000;
    static constexpr double extraHeight = 4;
    static constexpr double fontSize = 10;

    explicit InlineHelpWidget(const QString& helpString, QObject* parent = nullptr);
    ~InlineHelpWidget() override;


private:
    QPointer<StaticTextField> ownContentView_;
};

// A help button ("?") that shows its help text in a popover next to itself.
class InlineHelpWidgetButton : public BezelButton {
    Q_OBJECT
public:
    explicit InlineHelpWidgetButton(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~InlineHelpWidgetButton() override;

    // A nib that holds the button sends this: the button becomes its own target.
    Q_INVOKABLE void awakeFromNib();
    Q_INVOKABLE void buttonClicked(QObject* sender);

    QString helpStringToDisplayInWidget() const;
    Q_INVOKABLE void setHelpStringToDisplayInWidget(const QString& help);

private:
    mutable QMutex helpMutex_;
    QString helpStringToDisplayInWidget_;
};
