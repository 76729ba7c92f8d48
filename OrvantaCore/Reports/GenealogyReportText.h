#pragma once

#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Reports/ReportBuilder.h"

#include <QStringList>

class Family;
class Person;

// What the person and family reports say alike about persons, events,
// places and notes, in the report's language.
//
// Privacy, as the narrative of a life keeps it: a person marked private
// shows the name only (no dates, places, events or relatives); private
// events, facts, notes and citations are left out; a private family shows
// its partners and children by name only.
namespace GenealogyReportText {

// The standard life events (birth, christening, death, burial, marriage).
QStringList standardEvents();

// "1850–1910", "1850–", "–1910"; empty without readable dates or for a
// private person.
QString lifeYears(const Person* person);
// The name as a link to the person, " (1850–1910)" after it with years;
// "unknown" for none.
Platform::AttributedString personName(const ReportBuilder& builder, const Person* person, bool withYears,
                                      ReportTextRole role = ReportTextRole::Body);
QString fullName(const ReportBuilder& builder, const Person* person);

// The person's events of the enabled types (event keys), private ones left
// out, in the order of their dates: undated births and christenings first,
// undated deaths and burials last, other undated events after the dated ones.
QList<EventRef> personEvents(const Person* person, const QStringList& enabledKeys);
// The family's events of the enabled types in the same order; none for a
// private family.
QList<EventRef> familyEvents(const Family* family, const QStringList& enabledKeys);
// The first event of the type (an event key) among events, or null.
EventRef firstOfType(const QList<EventRef>& events, const QString& eventKey);

// A birth, christening or baptism: what a life is told from.
bool beginsLife(const Event* event);

// The event's type in the report's language, its description in brackets
// when it has one and is no occupation ("Education (Latin school)").
QString eventName(const ReportBuilder& builder, const Event* event);
// The description of an event ("Carpenter"), trimmed.
QString eventDescription(const Event* event);
// The event's place as a link to the tree's place; empty without one.
Platform::AttributedString place(const ReportBuilder& builder, const Event* event,
                                 ReportTextRole role = ReportTextRole::Body);
// "in Bremen" as a phrase of a sentence; empty without a place.
Platform::AttributedString placePhrase(const ReportBuilder& builder, const Event* event);
// The age of the owner at a person event in whole years; empty when
// unknown or under a year (and for births). approximate: set when the
// birth or the event has no exact day (a year, "abt.", "bef."), so the age
// may be a year off.
QString ageAtEvent(const Event* event, bool* approximate = nullptr);

// One sentence of a life ("He was born on 12 March 1850 in Bremen."),
// the event's endnote marks after it.
Platform::AttributedString eventSentence(ReportBuilder& builder, const Platform::AttributedString& subject, bool female,
                                         const Event* event, bool withAge);
// "He was the son of A and B."; empty without parents.
Platform::AttributedString parentsSentence(const ReportBuilder& builder, const Person* person,
                                           const Platform::AttributedString& subject);
// The parents of the first family the person is a child of (father first).
QList<Platform::Ref<Person>> parents(const Person* person);

// "Male", "Female" (short: "M", "F").
QString sex(const ReportBuilder& builder, const Person* person, bool shortForm);
// The name forms beyond the full name: the married name and each
// additional name, each with its type ("Maiden Name").
QList<QPair<QString, QString>> otherNames(const ReportBuilder& builder, const Person* person);

// The texts of the record's notes that are not private, in order.
QStringList notes(const BaseObject* record);
// Each line of the texts as a paragraph of the report.
void addNoteParagraphs(const ReportBuilder& builder, ReportContainerElement* into, const QStringList& texts);

} // namespace GenealogyReportText
