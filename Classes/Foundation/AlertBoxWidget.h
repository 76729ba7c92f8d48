#pragma once

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/OptionsTableView.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

class BezelButton;
class StaticTextField;

// A small alert in a popover: a headline, a message, buttons in rows that each
// carry a tag, and optionally a list of options. The commit action reads
// lastButtonClickedTag() (or, when options were shown and it is still -1,
// the option's tag and user info).
class AlertBoxWidget : public BaseFloatingWidget, public OptionsTableViewDelegateProtocol {
    Q_OBJECT
public:
    // Layout, in points.
    static constexpr double initialContentHeight = 200;
    static constexpr double headlineHeight = 28;
    static constexpr double messageBottom = 28;
    static constexpr double buttonHeight = 20;
    static constexpr double buttonRowSpacing = 24;
    static constexpr double buttonGap = 5;
    static constexpr double contentExtraHeight = 40;
    static constexpr double optionsHeight = 150;
    static constexpr double headlineFontSize = 11;
    static constexpr double messageFontSize = 10;
    static constexpr double buttonFontSize = 10;

    // Designated initializer: a content view of the width, 200 high.
    explicit AlertBoxWidget(int width, QObject* parent = nullptr);
    ~AlertBoxWidget() override;

    // --- Options ------------------------------------------------------------
    void setShowsOptionsWidget(bool shows);
    OptionsTableView* optionsTableView() const { return optionsTableView_.data(); }
    void didSelectOptionWithTag(int tag, const QVariant& userInfo) override;
    int lastClickedTagInOptionTableView() const { return lastClickedTagInOptionTableView_; }
    QVariant lastClickedUserInfoInOptionsTableView() const { return lastClickedUserInfoInOptionTableView_; }

    // --- Buttons ------------------------------------------------------------
    int lastButtonClickedTag() const { return lastButtonClickedTag_; }
    Q_INVOKABLE void buttonClicked(QObject* button);
    void setUserData(const QVariant& object, int tag);
    QVariant userDataForTag(int tag) const;
    using BaseFloatingWidget::setUserData;
    using BaseFloatingWidget::userData;
    BezelButton* addButtonWithTitle(const QString& title, int tag, int row);
    BezelButton* addButtonWithTitle(const QString& title, int tag) { return addButtonWithTitle(title, tag, 0); }
    const QList<int>& lastButtonLeftPositions() const { return lastButtonLeftPositions_; }

    // --- Texts --------------------------------------------------------------
    void setAlertTextHeadline(const QString& headline);
    void setAlertTextString(const QString& message);
    StaticTextField* headlineTextField() const { return headlineTextField_.data(); }
    StaticTextField* textField() const { return textField_.data(); }

    // --- Showing ------------------------------------------------------------
    // Lays the content out, then shows like every widget.
    void showWithRect(const QRectF& rect, Platform::View* ofView, Platform::RectEdge preferredEdge) override;
    // The layout step of showing, on its own.
    void layoutContent();

private:
    int lastButtonClickedTag_ = -1;
    int lastClickedTagInOptionTableView_ = 0;
    QVariant lastClickedUserInfoInOptionTableView_;
    QPointer<StaticTextField> headlineTextField_;
    QPointer<StaticTextField> textField_;
    QList<int> lastButtonLeftPositions_;
    QHash<QString, QVariant> tagUserDatas_;
    QPointer<OptionsTableView> optionsTableView_;
    // The alert's own content view until the popover takes it over.
    QPointer<Platform::View> ownContentView_;
    // Whether the message's frame currently leaves room for the options.
    bool messageMadeRoomForOptions_ = false;
};
