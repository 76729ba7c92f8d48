#include "OrvantaCore/Model/OrvantaModel.h"

#include <QtGlobal>

namespace OrvantaModelBuilder {

using Platform::AttributeType;
using Platform::DeleteRule;
using Platform::EntityDescription;
using Platform::ManagedObjectModel;

// Short spellings keep the description readable as a table.
constexpr AttributeType Text = AttributeType::String;
constexpr AttributeType Int = AttributeType::Integer;
constexpr AttributeType Real = AttributeType::Double;
constexpr AttributeType Bool = AttributeType::Boolean;
constexpr AttributeType Date = AttributeType::Date;
constexpr AttributeType Data = AttributeType::Binary;
constexpr AttributeType PropertyList = AttributeType::Transformable;

// A string users search and sort by: the store keeps a folded copy.
EntityDescription& searchable(EntityDescription& e, const QString& name)
{
    return e.addAttribute(name, Text, QVariant(), true);
}

// A string the lists search by any part of it (names, identifiers): the
// store also keeps a trigram index of its folded copy.
EntityDescription& textIndexed(EntityDescription& e, const QString& name, bool indexed = false)
{
    Platform::AttributeDescription a;
    a.name = name;
    a.type = Text;
    a.textIndexed = true;
    a.indexed = indexed;
    return e.addAttribute(std::move(a));
}

EntityDescription& indexed(EntityDescription& e, const QString& name, AttributeType type)
{
    Platform::AttributeDescription a;
    a.name = name;
    a.type = type;
    a.indexed = true;
    return e.addAttribute(std::move(a));
}

void addRecords(ManagedObjectModel& m)
{
    // The root of every record of the tree. Labels, to-dos and notes can be
    // attached to any record; book entries may point at any record.
    auto& base = m.addEntity("BaseObject", QString(), true);
    base.addAttribute("creationDate", Date)
        .addAttribute("changeDate", Date)
        .addAttribute("isPrivate", Bool, false)
        .addAttribute("isBookmarked", Bool, false)
        .addToMany("labels", "Label", "objects")
        .addToMany("toDos", "ToDo", "objects")
        .addToMany("notes", "Note", "noteContainer", DeleteRule::Cascade)
        .addToMany("bookReportGenerators", "BookBaseObjectReportGenerator", "baseObject");

    // Records that hold media, records that cite sources, records that have
    // associates: each kind is a superset of the next. Sources hold media but
    // cite nothing (their "sourceRelations" are the citations of them); media
    // cite sources, so they are media containers too and pickers of media
    // containers leave the media kinds out by name.
    m.addEntity("MediaContainer", "BaseObject", true)
        .addToMany("mediaRelations", "MediaRelation", "mediaContainer", DeleteRule::Cascade);
    m.addEntity("SourceContainer", "MediaContainer", true)
        .addToMany("sourceRelations", "SourceRelation", "sourceContainer", DeleteRule::Cascade);
    m.addEntity("AssociateContainer", "SourceContainer", true)
        .addToMany("associateRelations", "AssociateRelation", "associatedContainer", DeleteRule::Cascade);

    auto& person = m.addEntity("Person", "AssociateContainer");
    searchable(person, "firstName");
    searchable(person, "lastName");
    searchable(person, "nameMiddle");
    searchable(person, "namePrefix");
    searchable(person, "nameSuffix");
    searchable(person, "marriedName");
    person.addAttribute("isFemale", Bool, false)
        .addAttribute("kekule", Int)
        .addAttribute("isStartPerson", Bool, false);
    // The person list searches the identifiers by their beginning, with
    // the names: without their index every search would read every row.
    textIndexed(person, "gedcomID", true);
    textIndexed(person, "familySearchID", true);
    textIndexed(person, "ancestralFileNumberID");
    textIndexed(person, "referenceNumberID");
    person
        // FamilySearch person IDs the user rejected as matches of this person.
        .addAttribute("knownBadFamilySearchPersonMatches", PropertyList);
    textIndexed(person, "cached_fullName");
    searchable(person, "cached_fullNameForSorting");
    person.addAttribute("cached_birthDate", Text)
        .addAttribute("cached_deathDate", Text)
        .addAttribute("cached_birthDateAsDate", Date)
        .addAttribute("cached_deathDateAsDate", Date)
        // A death, burial or cremation event, dated or not: whether the
        // person can be living, without loading the events.
        .addAttribute("cached_hasDeathEvent", Bool, false)
        .addToMany("events", "PersonEvent", "person", DeleteRule::Cascade)
        .addToMany("facts", "PersonFact", "person", DeleteRule::Cascade)
        .addToMany("additionalNames", "AdditionalName", "person", DeleteRule::Cascade)
        .addToMany("familiesAsMan", "Family", "man")
        .addToMany("familiesAsWoman", "Family", "woman")
        .addToMany("childRelations", "ChildRelation", "child", DeleteRule::Cascade)
        .addToMany("targetAssociateRelations", "AssociateRelation", "associatedPerson", DeleteRule::Cascade)
        .addToMany("bookPersonSections", "BookPersonSection", "person");

    m.addEntity("Family", "AssociateContainer")
        .addAttribute("cached_marriageDate", Text)
        .addAttribute("cached_marriageDateAsDate", Date)
        .addToOne("man", "Person", "familiesAsMan")
        .addToOne("woman", "Person", "familiesAsWoman")
        // The order of the children is the user's.
        .addToMany("childRelations", "ChildRelation", "family", DeleteRule::Cascade, true)
        .addToMany("events", "FamilyEvent", "family", DeleteRule::Cascade)
        .addToMany("bookFamilySections", "BookFamilySection", "family");

    // A child in a family, with how it belongs there (0 biological, 1 adopted,
    // 2 step, 3 foster).
    m.addEntity("ChildRelation")
        .addAttribute("type", Int, 0)
        .addToOne("child", "Person", "childRelations")
        .addToOne("family", "Family", "childRelations");

    auto& event = m.addEntity("Event", "SourceContainer", true);
    event.addAttribute("type", Int, 0).addAttribute("date", Text);
    searchable(event, "userDescription");
    searchable(event, "place");
    searchable(event, "county");
    searchable(event, "state");
    searchable(event, "country");
    searchable(event, "address");
    searchable(event, "agency");
    searchable(event, "cause");
    event.addAttribute("templeCodeIndex", Int, -1)
        .addAttribute("ldsStatus", Int, 0)
        .addToOne("assignedPlace", "Place", "events");
    m.addEntity("PersonEvent", "Event").addToOne("person", "Person", "events");
    m.addEntity("FamilyEvent", "Event").addToOne("family", "Family", "events");

    auto& fact = m.addEntity("PersonFact", "SourceContainer");
    fact.addAttribute("type", Int, 0);
    searchable(fact, "value");
    fact.addToOne("person", "Person", "facts");

    auto& name = m.addEntity("AdditionalName", "BaseObject");
    name.addAttribute("type", Int, 0);
    textIndexed(name, "firstName");
    textIndexed(name, "lastName");
    searchable(name, "nameMiddle");
    searchable(name, "namePrefix");
    searchable(name, "nameSuffix");
    name.addToOne("person", "Person", "additionalNames");

    m.addEntity("AssociateRelation", "BaseObject")
        .addAttribute("type", Int, 0)
        .addAttribute("date", Text)
        .addToOne("associatedPerson", "Person", "targetAssociateRelations")
        .addToOne("associatedContainer", "AssociateContainer", "associateRelations");

    auto& place = m.addEntity("Place", "SourceContainer");
    searchable(place, "place");
    searchable(place, "county");
    searchable(place, "state");
    searchable(place, "country");
    place.addToOne("coordinate", "Coordinate", "place", DeleteRule::Cascade)
        .addToMany("events", "Event", "assignedPlace");

    // Decimal degrees (negative: south, west) and the degree form as typed;
    // the model class keeps both in step.
    m.addEntity("Coordinate")
        .addAttribute("latitude", Real)
        .addAttribute("longitude", Real)
        .addAttribute("latitudeDegrees", Text)
        .addAttribute("latitudeMinutes", Text)
        .addAttribute("latitudeSeconds", Text)
        .addAttribute("longitudeDegrees", Text)
        .addAttribute("longitudeMinutes", Text)
        .addAttribute("longitudeSeconds", Text)
        .addAttribute("latitudeIsSouth", Bool, false)
        .addAttribute("longitudeIsWest", Bool, false)
        .addToOne("place", "Place", "coordinate");
}

void addSourcesNotesAndLabels(ManagedObjectModel& m)
{
    auto& source = m.addEntity("Source", "MediaContainer");
    for (const char* key : {"title", "author", "publication", "abbreviation", "place", "agency", "text"})
        searchable(source, key);
    source.addAttribute("date", Text)
        .addAttribute("referenceNumber", Text)
        .addAttribute("referenceType", Text)
        .addToOne("sourceRepository", "SourceRepository", "sources")
        .addToMany("sourceRelations", "SourceRelation", "source", DeleteRule::Cascade);

    // A citation of a source by a record. Quality, information and evidence
    // are nil until assessed.
    auto& citation = m.addEntity("SourceRelation", "BaseObject");
    searchable(citation, "page");
    citation.addAttribute("quality", Int)
        .addAttribute("information", Int)
        .addAttribute("evidence", Int)
        .addToOne("source", "Source", "sourceRelations")
        .addToOne("sourceContainer", "SourceContainer", "sourceRelations");

    auto& repository = m.addEntity("SourceRepository", "BaseObject");
    searchable(repository, "name");
    searchable(repository, "address");
    repository.addAttribute("phoneNumber", Text)
        .addAttribute("email", Text)
        .addAttribute("url", Text)
        .addToMany("sources", "Source", "sourceRepository");

    auto& note = m.addEntity("Note", "BaseObject");
    searchable(note, "text");
    note.addToOne("noteContainer", "BaseObject", "notes");

    // Status: 0 open, 1 waiting, 2 in progress, 3 closed.
    auto& toDo = m.addEntity("ToDo", "BaseObject");
    searchable(toDo, "title");
    toDo.addAttribute("dueDate", Text);
    searchable(toDo, "note");
    toDo.addAttribute("priority", Int, 0)
        .addAttribute("type", Int, 0)
        .addAttribute("status", Int, 0)
        .addToMany("objects", "BaseObject", "toDos");

    // A user's tag; "icon" is the image the name stands for.
    auto& label = m.addEntity("Label");
    searchable(label, "title");
    label.addAttribute("iconName", Text)
        .addToMany("objects", "BaseObject", "labels");
}

void addMedia(ManagedObjectModel& m)
{
    auto& media = m.addEntity("BaseMedia", "SourceContainer", true);
    searchable(media, "title");
    searchable(media, "userDescription");
    media.addAttribute("date", Text)
        .addAttribute("originalFileName", Text)
        .addToMany("mediaContainerRelations", "MediaRelation", "baseMedia", DeleteRule::Cascade);

    // File identifiers name the file in the package's media folder.
    m.addEntity("MediaPicture", "BaseMedia")
        .addAttribute("pictureFileIdentifier", Text)
        .addAttribute("pictureData", Data)
        .addAttribute("thumbnailData", Data);
    m.addEntity("MediaPDF", "BaseMedia")
        .addAttribute("pdfFileIdentifier", Text)
        .addAttribute("thumbnailData", Data);
    m.addEntity("MediaAudio", "BaseMedia").addAttribute("audioFileIdentifier", Text);
    m.addEntity("MediaVideo", "BaseMedia")
        .addAttribute("videoFileIdentifier", Text)
        .addAttribute("thumbnailData", Data);
    m.addEntity("MediaURL", "BaseMedia").addAttribute("url", Text);

    // A medium shown by a record, in the record's order.
    m.addEntity("MediaRelation")
        .addAttribute("order", Int, 0)
        .addToOne("baseMedia", "BaseMedia", "mediaContainerRelations")
        .addToOne("mediaContainer", "MediaContainer", "mediaRelations")
        .addToOne("mediaRelationAssignment", "MediaRelationAssignmentPicture", "mediaRelation", DeleteRule::Cascade);

    // The region of a picture that shows the record: fractions of the
    // picture's size, origin at the lower left.
    m.addEntity("MediaRelationAssignmentPicture")
        .addAttribute("x", Real, 0.0)
        .addAttribute("y", Real, 0.0)
        .addAttribute("width", Real, 0.0)
        .addAttribute("height", Real, 0.0)
        .addToOne("mediaRelation", "MediaRelation", "mediaRelationAssignment");
}

void addSavedDocuments(ManagedObjectModel& m)
{
    // Charts and reports keep their settings as archived bytes.
    auto& chart = m.addEntity("SavedChart");
    searchable(chart, "title");
    chart.addAttribute("date", Date)
        .addAttribute("diagramObjectsContainerData", Data)
        .addAttribute("thumbnailData", Data);

    auto& report = m.addEntity("SavedReport");
    searchable(report, "title");
    report.addAttribute("date", Date)
        .addAttribute("reportControllerData", Data)
        .addAttribute("thumbnailData", Data);

    // Colours are kept as "#AARRGGBB" text.
    auto& book = m.addEntity("Book");
    searchable(book, "title");
    searchable(book, "author");
    book.addAttribute("date", Date)
        .addAttribute("thumbnailData", Data)
        .addAttribute("templateClassName", Text)
        .addAttribute("style", Text)
        .addAttribute("localizationIdentifier", Text)
        .addAttribute("languageShouldReformatDates", Bool, false)
        .addAttribute("chapterNumeralType", Int, 0)
        .addAttribute("chaptersOnSeparatePage", Bool, false)
        .addAttribute("onlyColorizeChapterPages", Bool, false)
        .addAttribute("useTextualStyleAsDefault", Bool, false)
        .addAttribute("includeCitationsAsDefault", Bool, false)
        .addAttribute("styleFontScaling", Real, 1.0)
        .addAttribute("pageBackgroundRendererStyle", Int, 0)
        .addAttribute("pageBackgroundPageNumberPosition", Int, 0)
        .addAttribute("pageBackgroundPageNumberAlignment", Int, 0)
        .addAttribute("pageBackgroundChapterTitlePlatformColor", Text)
        .addAttribute("pageBackgroundChapterNumberPlatformColor", Text)
        .addAttribute("pageBackgroundSectionTitlePlatformColor", Text)
        .addAttribute("pageBackgroundSectionNumberPlatformColor", Text)
        .addAttribute("pageBackgroundPageNumberPlatformColor", Text)
        // The top-level items (preface, chapters, appendix) in book order.
        .addToMany("children", "BookBaseItem", "book", DeleteRule::Cascade, true);

    // Every item of a book's contents; "type" is the item's kind string.
    auto& item = m.addEntity("BookBaseItem", QString(), true);
    item.addAttribute("type", Text);
    searchable(item, "name");
    item.addAttribute("isEdited", Bool, false)
        .addAttribute("reportGeneratorClassName", Text)
        .addAttribute("reportGeneratorOptionsData", Data)
        .addToOne("book", "Book", "children")
        .addToOne("parent", "BookBaseItem", "children")
        .addToMany("children", "BookBaseItem", "parent", DeleteRule::Cascade, true);

    // chapterType: 0 content, 1 preface, 2 appendix.
    m.addEntity("BookChapter", "BookBaseItem")
        .addAttribute("chapterType", Int, 0)
        .addAttribute("chapterPagePlatformColor", Text)
        .addAttribute("chapterHighlightPlatformColor", Text);
    m.addEntity("BookBaseObjectSection", "BookBaseItem", true);
    m.addEntity("BookPersonSection", "BookBaseObjectSection").addToOne("person", "Person", "bookPersonSections");
    m.addEntity("BookFamilySection", "BookBaseObjectSection").addToOne("family", "Family", "bookFamilySections");
    m.addEntity("BookBaseReportGeneratorSection", "BookBaseItem", true);
    m.addEntity("BookPersonBasedReportGeneratorSection", "BookBaseReportGeneratorSection");
    m.addEntity("BookFamilyBasedReportGeneratorSection", "BookBaseReportGeneratorSection");
    m.addEntity("BookBaseObjectsBasedReportGeneratorSection", "BookBaseReportGeneratorSection");
    m.addEntity("BookGenericReportGeneratorSection", "BookBaseReportGeneratorSection");
    m.addEntity("BookDiagramReportGeneratorSection", "BookBaseReportGeneratorSection")
        .addAttribute("diagramGeneratorClassName", Text);
    // An entry for one record; diagramBaseObjectType 0 is a chart's person,
    // 1 the target of a relationship chart.
    m.addEntity("BookBaseObjectReportGenerator", "BookBaseItem")
        .addAttribute("diagramBaseObjectType", Int, 0)
        .addToOne("baseObject", "BaseObject", "bookReportGenerators");
    m.addEntity("BookReportGeneratorPerson", "BookBaseObjectReportGenerator");
    m.addEntity("BookReportGeneratorFamily", "BookBaseObjectReportGenerator");
}

std::shared_ptr<const ManagedObjectModel> buildOrvantaModel()
{
    auto model = std::make_shared<ManagedObjectModel>(OrvantaModelVersion);
    addRecords(*model);
    addSourcesNotesAndLabels(*model);
    addMedia(*model);
    addSavedDocuments(*model);
    QString problem;
    // A broken model is a programming error that no tree could be opened with.
    if (!model->finalize(&problem)) qFatal("The data model is inconsistent: %s", qPrintable(problem));
    return model;
}

} // namespace OrvantaModelBuilder

std::shared_ptr<const Platform::ManagedObjectModel> orvantaModel()
{
    static const std::shared_ptr<const Platform::ManagedObjectModel> model = OrvantaModelBuilder::buildOrvantaModel();
    return model;
}
