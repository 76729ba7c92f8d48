#pragma once

#include "OrvantaCore/Reports/BaseReportGenerator.h"

// A genealogy told in sentences, generation by generation
// (docs/report-generators.md): the person's descendants in Register or in
// NGSQ (record) numbering, or the person's ancestors in Ahnentafel
// numbering. Each numbered person's life is a paragraph; each marriage
// names the partner, whose own life follows in a paragraph of its own;
// the children are listed with lower-case Roman numerals, those continued
// in the next generation marked "+" with their number. A person reached
// twice (a marriage of cousins) is told once and referred to by number.
// Sources are numbered endnotes when citations are on; an index of names
// with page numbers closes the report.
//
// Privacy, as the narrative of one life keeps it: a person marked private
// and a living person are told by name only; private events, notes and
// citations are left out; a private family shows partners and children by
// name only.
//
// Options: "numberingSystem" (0 Register, 1 NGSQ, 2 Ahnentafel),
// "numberOfGenerations" (1 to 99, 10 by default), "showIndex" (true),
// "enabledEventIdentifiers" (the standard life events, occupation and
// residence by default).
class NarrativeReportGenerator : public BaseReportGenerator {
public:
    enum NumberingSystem { RegisterNumbering = 0, RecordNumbering = 1, AhnentafelNumbering = 2 };

    explicit NarrativeReportGenerator(Platform::ManagedObjectContext* context);
    ~NarrativeReportGenerator() override;

    static QString reportName();
    static QString reportMaskIcon() { return QStringLiteral("NarrativeReportMaskIcon"); }
    static QString subjectEntityName() { return QStringLiteral("Person"); }
    // Always prose.
    static bool supportsGraphicalStyle() { return false; }

    QStringList optionKeys() const override;
    NumberingSystem numberingSystem() const;
    void setNumberingSystem(NumberingSystem system);
    int numberOfGenerations() const;
    void setNumberOfGenerations(int generations);
    bool showIndex() const;
    void setShowIndex(bool show);
    QStringList enabledEventIdentifiers() const;
    void setEnabledEventIdentifiers(const QStringList& identifiers);

    // The whole narrative as one plain string for reading aloud: the title,
    // each generation and its paragraphs and children, without the index
    // and without endnote marks; empty when there is no person (or it was
    // deleted).
    QString generateNarrativeString();

    // The life of the person alone in sentences, in the report's language
    // (the slideshow's captions).
    QString personNarrativeString() const;

    // "i", "ii", "iv", "xiv", ...; empty below 1.
    static QString lowerCaseRomanNumeral(int number);

protected:
    ReportElementList generateElements(Platform::Error* error) override;
    Platform::ManagedObject* subjectObject() const override;
    QString missingSubjectErrorKey() const override;
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;

private:
    ReportElementList build(bool forReading);
};
