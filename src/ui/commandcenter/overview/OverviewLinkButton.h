#pragma once

#include "ui/foundation/GantrixType.h"
#include "ui/foundation/LinkButton.h"

namespace gantrix {

// A link in a card header ("View all ↗", "Audit Log ↗"): the shared link style in the system
// font at 11.5 pt, medium weight, with a trailing symbol.
class OverviewLinkButton : public LinkButton
{
public:
    static constexpr TextStyle linkText{11.5, QFont::Medium};

    OverviewLinkButton(const QString &text, const QString &symbol, QWidget *parent = nullptr)
        : LinkButton(text, symbol, gantrixFont(linkText), parent)
    { }
};

} // namespace gantrix
