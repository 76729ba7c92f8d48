#pragma once

#include "OrvantaCore/Gedcom/GedcomParser.h"

#include <QStringList>

// A parsed tree as text for comparing parses: one node a line, "level TAG"
// (after "L<line number>" when asked), then "@xref@", "=value" (newlines
// shown as |) and "->pointer" where present.
inline void appendGedcomNodeText(const GedcomNode& node, QStringList& out, bool withLineNumbers = false)
{
    QString line = QString::number(node.level()) + u' ' + node.tag();
    if (withLineNumbers)
        line = QStringLiteral("L%1 ").arg(node.lineNumber()) + line;
    if (!node.xrefView().isEmpty())
        line += QStringLiteral(" @%1@").arg(node.xref());
    if (!node.valueView().isEmpty())
        line += QStringLiteral(" =") + node.value().replace(u'\n', u'|');
    if (!node.pointerView().isEmpty())
        line += QStringLiteral(" ->") + node.pointer();
    out.append(line);
    for (const GedcomNode& child : node.childNodes())
        appendGedcomNodeText(child, out, withLineNumbers);
}
