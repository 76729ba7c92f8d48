#pragma once

#include <QString>

// The options nibs of the chart panes ("AncestorDiagramOptionsPresenter",
// ...): one row per option of the chart's generator (its optionKeys, in the
// ranges its validatedOptionValue takes), each control bound to
// "selection.<option key>" of the nib's "UIBindingsController"; the person
// charts that choose events add an event selector below the rows (outlet
// "eventSelectorView"). The nib's view is the outlet "optionsView".
namespace DiagramOptionsNibs {
// Registers every options nib (idempotent).
void registerNibs();
// The nib names, for the panes' optionsNibName.
inline const QString Ancestor = QStringLiteral("AncestorDiagramOptionsPresenter");
inline const QString Descendant = QStringLiteral("DescendantDiagramOptionsPresenter");
inline const QString DoubleAncestor = QStringLiteral("DoubleAncestorDiagramOptionsPresenter");
inline const QString Fan = QStringLiteral("FanDiagramOptionsPresenter");
inline const QString FractalAncestor = QStringLiteral("FractalAncestorDiagramOptionsPresenter");
inline const QString Genogram = QStringLiteral("GenogramDiagramOptionsPresenter");
inline const QString Hourglass = QStringLiteral("HourglassDiagramOptionsPresenter");
inline const QString Tree = QStringLiteral("TreeDiagramOptionsPresenter");
inline const QString Relationship = QStringLiteral("RelationshipDiagramOptionsPresenter");
inline const QString NameDistribution = QStringLiteral("NameDistributionDiagramOptionsPresenter");
} // namespace DiagramOptionsNibs
