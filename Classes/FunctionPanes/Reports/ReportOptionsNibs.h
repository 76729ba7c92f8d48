#pragma once

#include <QString>

// The options nibs of the report panes ("PersonReportOptionsPresenter.nib",
// ...): one row per option of the report's generator that a plain control
// can set (its optionKeys, in the ranges its validatedOptionValue takes),
// each control bound to "selection.<option key>" of the nib's
// "UIBindingsController". The nib's view is the outlet "optionsView". A nib
// of a generator whose options need more than rows (events, categories)
// shows its rows; the rest comes with that report's presenter.
namespace ReportOptionsNibs {
// Registers every options nib (idempotent).
void registerNibs();
} // namespace ReportOptionsNibs
