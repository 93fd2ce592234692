#pragma once

#include <QString>

namespace qm {

// Shows the program's help file.
class HelpViewer
{
public:
    virtual ~HelpViewer() = default;
    // False when the file is missing or nothing could show it.
    [[nodiscard]] virtual bool showHelp(const QString& helpFile) = 0;
};

// Opens the help file with the desktop's viewer for its type.
class DesktopHelpViewer final : public HelpViewer
{
public:
    [[nodiscard]] bool showHelp(const QString& helpFile) override;
};

} // namespace qm
