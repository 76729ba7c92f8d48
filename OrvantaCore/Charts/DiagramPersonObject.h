#pragma once

#include "OrvantaCore/Charts/BaseDiagramObject.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QVariantList>

// A person's box: the name, the chosen events (one line each), an optional
// number (such as a Kekule number) and picture, coloured by gender in the
// box style of "diagramPersonObject". The box keeps its texts, so an
// archived chart shows what it showed when it was made.
class DiagramPersonObject : public BaseDiagramObject {
public:
    DiagramPersonObject();
    ~DiagramPersonObject() override;
    static Platform::Ref<DiagramPersonObject> personObject() { return Platform::make<DiagramPersonObject>(); }

    QString diagramObjectKind() const override { return QStringLiteral("diagramPersonObject"); }

    Person* person() const override;
    // Keeps the person and its identifier (object ID URI string).
    void setPerson(Person* person);
    QString personIdentifier() const { return personIdentifier_; }

    QString name() const { return name_; }
    void setName(const QString& name);
    // 0 male, 1 female (Person::genderIconForGender), 2 unknown.
    int gender() const { return gender_; }
    void setGender(int gender);
    // One map per event line: "enabled" (bool), "text" (the line),
    // "localizedEventTypeString" (its label), "eventType" (the event key).
    QVariantList eventInfoDictionaries() const { return eventInfos_; }
    void setEventInfoDictionaries(const QVariantList& infos);
    // Note lines: "enabled", "text".
    QVariantList noteInfoDictionaries() const { return noteInfos_; }
    void setNoteInfoDictionaries(const QVariantList& infos);
    // A short label drawn in the box's corner ("12", "III.4"); empty: none.
    QString numberText() const { return numberText_; }
    void setNumberText(const QString& text);
    // A small encoded picture (PNG or JPEG); empty: none (or the style
    // says not to show pictures).
    QByteArray pictureData() const { return pictureData_; }
    void setPictureData(const QByteArray& data);

    // The size the box needs in its style: "boxWidth" wide, as high as its
    // lines and picture need (at least "minimumBoxHeight").
    QSizeF preferredSize() const;
    // The frame takes preferredSize, keeping its bottom left corner.
    void sizeToFit();

    void drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context) override;

    QVariantMap archiveProperties() const override;
    bool readArchiveProperties(const QVariantMap& properties, Platform::Error* error) override;

    // The person inspector edits the box's style, "baseFont" and which
    // event and note lines it shows. A box resizes by its eight handles: its
    // lines lay out in the new width.
    QString classForInspectorView() const override { return QStringLiteral("DiagramEditViewInspectorPersonObjectView"); }

    QVariant valueForUndefinedKey(const QString& key) const override;
    // Setting "eventInfoDictionaries" or "noteInfoDictionaries" by key (the
    // inspector turning lines on and off) also fits the box's height to its
    // lines at its present width, keeping its top edge.
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override;

protected:
    // The height the box's lines need at width (fan sectors, whose frame is
    // their geometry's, answer no: they keep their frame).
    virtual bool fitsHeightToLinesWhenEdited() const { return true; }

private:
    void fitHeightToLines();
    Platform::Ref<Person> person_;
    QString personIdentifier_;
    QString name_;
    int gender_ = 2;
    QVariantList eventInfos_;
    QVariantList noteInfos_;
    QString numberText_;
    QByteArray pictureData_;
    // The picture decoded once, at a size for the largest zoom it is drawn at.
    mutable QImage picture_;
    mutable bool pictureDecoded_ = false;
};
