/*
 * Turns a stored document into the output record the archive works on, then names or deletes its
 * archived files from that.
 */
#include "store/archived_pdfs.h"

#include "core/exception.h"
#include "settings/debug_trace.h"
#include "store/document_archive.h"

namespace qm {

OutputRecord OutputRecordOf(const DocumentRecord& document)
{
    return std::visit(
        [](auto r) -> OutputRecord {
            // An empty variant gives a default record; every other alternative must convert to
            // OutputRecord or this does not compile.
            if constexpr (std::is_same_v<decltype(r), std::monostate>)
                return {};
            else
                return r;
        },
        document);
}

QStringList StaleArchivedPDFs(const TTollisSystem& system, const DocumentRecord& document)
{
    const OutputRecord record = OutputRecordOf(document);
    QStringList names;
    try {
        for (const int variant : {1, 2}) {
            const QString name = ArchiveFileName(system, record, variant);
            // Equal names are kept once; if variant 2 throws, the name from variant 1 is still
            // returned.
            if (!name.isEmpty() && !names.contains(name)) names << name;
        }
    } catch (const Exception& e) {
        // A folder that cannot be made only means there is no archive there.
        DebugMsg(QStringLiteral("Could not name the archived files: ") + e.message());
    }
    return names;
}

void DeleteStaleArchivedPDFs(const TTollisSystem& system, const DocumentRecord& document)
{
    DeleteArchivedPDFs(system, OutputRecordOf(document));
}

} // namespace qm
