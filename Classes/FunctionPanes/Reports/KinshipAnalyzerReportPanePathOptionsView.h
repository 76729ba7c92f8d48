#pragma once

#include "Classes/FunctionPanes/OptionsPresenter.h"
#include "Platform/UI/View.h"

#include <QPointer>
#include <QRectF>
#include <QString>

#include <array>

class QSlider;

namespace Platform {
class Button;
}

// The diagram in the kinship analyser's options popover: seventeen rounded
// boxes for the person and the kinds of relatives around them, joined by
// lines. Every box but the person's holds a check box (take in this kind of
// relative) or a slider (how many generations deep), bound to
// "selection.<option key>" of the presenter's UIBindingsController. A box is
// green while its relatives will be in the report and red otherwise; the view
// keeps no option values of its own and reads them from the presenter's
// options controller on every drawing pass.
//
// Made by the options nib, which sets the outlet
// "kinshipAnalyzerReportOptionsPresenter" (kept weakly); awakeFromNib lays
// it out once, from the bounds it has then. The presenter calls teardown
// when it goes; the destructor calls it again. Main thread only.
class KinshipAnalyzerReportPanePathOptionsView : public Platform::View {
    Q_OBJECT
    Q_PROPERTY(OptionsPresenter* kinshipAnalyzerReportOptionsPresenter READ kinshipAnalyzerReportOptionsPresenter
                   WRITE setKinshipAnalyzerReportOptionsPresenter)
public:
    // The boxes in the order they are laid out and drawn.
    enum Box {
        RootPerson,
        Partner,
        Parents,
        Grandparents,
        ParentsInLaw,
        GrandparentsInLaw,
        Children,
        Grandchildren,
        ChildrenInLaw,
        GrandchildrenInLaw,
        BrothersAndSisters,
        BrothersAndSistersInLaw,
        NephewsAndNeicesInLaw,
        NephewsAndNeices,
        UnclesAndAunts,
        UnclesAndAuntsInLaw,
        SiblingsOfUnclesAndAunts,
    };
    static constexpr int BoxCount = SiblingsOfUnclesAndAunts + 1;
    static constexpr qreal BoxWidth = 165;
    static constexpr qreal BoxHeight = 40;
    static inline const QString StringsTable = QStringLiteral("KinshipAnalyserReportPane");

    explicit KinshipAnalyzerReportPanePathOptionsView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~KinshipAnalyzerReportPanePathOptionsView() override;

    OptionsPresenter* kinshipAnalyzerReportOptionsPresenter() const { return presenter_.data(); }
    void setKinshipAnalyzerReportOptionsPresenter(OptionsPresenter* presenter) { presenter_ = presenter; }

    // A mini check box with the localised title, its "value" bound to the
    // option; added as a subview.
    Platform::Button* addCheckBoxButtonInRect(const QRectF& rect, const QString& titleKey, const QString& binding);
    // A mini slider over minimum...maximum that sends its value only when the
    // knob is released, its "value" bound to the option; added as a subview.
    QSlider* addSliderInRect(const QRectF& rect, int minimum, int maximum, const QString& binding);
    // The seventeen rectangles from the bounds, centred on the person's box;
    // makes the missing controls and moves the existing ones.
    void calculatePositionsAndGenerateControls();
    Q_INVOKABLE void awakeFromNib();
    // Unbinds and deletes every control; harmless when run again.
    void teardown();

    bool isFlipped() const override { return true; }

    void drawPersonBoxInRect(const QRectF& rect, const QString& identifierKey, bool enabled);
    void drawLineFromRect(const QRectF& from, const QRectF& to);
    void drawRect(const QRectF& dirtyRect) override;

    // Whether the box's relatives will be in the report, from the options as
    // they are now.
    bool isBoxEnabled(Box box) const;
    QRectF rectForBox(Box box) const { return rects_[box]; }
    // The box's control (a Platform::Button or a QSlider); null for the
    // person's box and before the layout or after teardown.
    QWidget* controlForBox(Box box) const;

    // The boxes by their documented names.
    QRectF rootPersonRect() const { return rects_[RootPerson]; }
    QRectF partnerRect() const { return rects_[Partner]; }
    QRectF parentsRect() const { return rects_[Parents]; }
    QRectF grandparentsDepthRect() const { return rects_[Grandparents]; }
    QRectF parentsInLawRect() const { return rects_[ParentsInLaw]; }
    QRectF grandparentsInLawDepthRect() const { return rects_[GrandparentsInLaw]; }
    QRectF childrenRect() const { return rects_[Children]; }
    QRectF grandchildrenDepthRect() const { return rects_[Grandchildren]; }
    QRectF childrenInLawRect() const { return rects_[ChildrenInLaw]; }
    QRectF grandchildrenInLawDepthRect() const { return rects_[GrandchildrenInLaw]; }
    QRectF brothersAndSistersEnabledRect() const { return rects_[BrothersAndSisters]; }
    QRectF brothersAndSistersInLawEnabledRect() const { return rects_[BrothersAndSistersInLaw]; }
    QRectF nephewsAndNeicesInLawDepthRect() const { return rects_[NephewsAndNeicesInLaw]; }
    QRectF nephewsAndNeicesDepthRect() const { return rects_[NephewsAndNeices]; }
    QRectF unclesAndAuntsDepthRect() const { return rects_[UnclesAndAunts]; }
    QRectF unclesAndAuntsInLawRect() const { return rects_[UnclesAndAuntsInLaw]; }
    QRectF siblingsOfUnclesAndAuntsDepthRect() const { return rects_[SiblingsOfUnclesAndAunts]; }

protected:
    // Every pass repaints the whole diagram, so that a click on one check
    // box recolours the boxes that depend on it too.
    void paintEvent(QPaintEvent* event) override;

private:
    bool flag(const QString& key) const;
    int depth(const QString& key) const;
    void bindValue(QWidget* control, const QString& optionKey);

    QPointer<OptionsPresenter> presenter_;
    std::array<QRectF, BoxCount> rects_;
    // Indexed by Box; the person's slot stays empty.
    std::array<QPointer<QWidget>, BoxCount> controls_;
};
