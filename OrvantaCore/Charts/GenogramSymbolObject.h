#pragma once

#include "OrvantaCore/Charts/BaseDiagramObject.h"

#include <QString>

// A person in a genogram: the standard symbol (a square for a man, a
// circle for a woman, a diamond when the gender is unknown), crossed for a
// deceased person, with a second outline for the index person; the name and
// the years of birth and death below it. Lines meet the symbol
// (symbolRect), not the text.
//
// Style ("genogramSymbol"): symbolColor, fillColor, textColor ("#rrggbb").
class GenogramSymbolObject : public BaseDiagramObject {
public:
    static constexpr qreal kWidth = 104;
    static constexpr qreal kSymbolSize = 34;
    static constexpr qreal kHeight = 76;

    GenogramSymbolObject();
    ~GenogramSymbolObject() override;
    static Platform::Ref<GenogramSymbolObject> symbol() { return Platform::make<GenogramSymbolObject>(); }
    static QString kind() { return QStringLiteral("genogramSymbol"); }

    QString diagramObjectKind() const override { return kind(); }
    // The symbol has the genogram's fixed size: it moves, without handles.
    // It has no lines of events or notes, so no person inspector either.
    int editHandlesCount() const override { return 0; }
    QVariantMap styleDefaults() const override;

    Person* person() const override;
    void setPerson(Person* person);

    QString name() const { return name_; }
    void setName(const QString& name);
    // "1850–1912", "b. 1850", "d. 1912"; empty when neither is known.
    QString yearsText() const { return yearsText_; }
    void setYearsText(const QString& text);
    // 0 male, 1 female, 2 unknown.
    int gender() const { return gender_; }
    void setGender(int gender);
    bool isDeceased() const { return deceased_; }
    void setDeceased(bool deceased);
    bool isIndexPerson() const { return indexPerson_; }
    void setIndexPerson(bool index);

    // The symbol's square in object space: centred at the frame's top.
    QRectF symbolRect() const;

    void drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context) override;

    QVariantMap archiveProperties() const override;
    bool readArchiveProperties(const QVariantMap& properties, Platform::Error* error) override;

private:
    Platform::Ref<Person> person_;
    QString name_;
    QString yearsText_;
    int gender_ = 2;
    bool deceased_ = false;
    bool indexPerson_ = false;
};
