#pragma once

#include <QStringList>

// The base of the chart generators. For now it carries what the event
// choosers of chart and report options need before any chart exists: the
// events a chart shows unless the user chooses otherwise.
class BaseDiagramGenerator {
public:
    virtual ~BaseDiagramGenerator() = default;

    // Event keys of the catalogues, person events first: birth, christening,
    // death and burial, then marriage. Every key names an event type of
    // PersonEvent or FamilyEvent.
    static QStringList standardEvents();
};
