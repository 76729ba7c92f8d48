#pragma once

#include "OrvantaCore/Reports/ReportBuilder.h"

// How the whole-tree reports name any record of the tree (what a to-do is
// about, what cites a source), linked to it, in the report's language.
namespace ReportRecordText {

// A person by name (life years after it), a family as its couple, an event
// or fact after its owner ("Anna Schmidt: Birth, 24 December 1940", the
// owner linked), a place by its location, any other record by its
// description. A private person or family shows the name only, so a
// private owner's event or fact shows its owner alone; a private event
// shows its type without the date.
Platform::AttributedString recordName(const ReportBuilder& builder, const Platform::ManagedObject* record,
                                      ReportTextRole role = ReportTextRole::Body);
// The text records sort by: their owner's name first, then the record.
QString sortKey(const Platform::ManagedObject* record);

} // namespace ReportRecordText
