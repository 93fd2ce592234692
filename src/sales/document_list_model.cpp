#include "sales/document_list_model.h"

#include "core/text_codec.h"
#include "store/balances.h"
#include "store/system_host.h"
#include "store/tollis_system.h"

#include <QBrush>

namespace qm {

DocumentListModel::DocumentListModel(const DocumentListSpec& spec, TTollisSystem& system, QObject* parent)
    : QAbstractTableModel(parent), spec_(spec), system_(system)
{
    context_.system = &system_;
    context_.customers = &customers_;
    RefreshDates();
    Reload();
}

int DocumentListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int DocumentListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : spec_.columnCount();
}

const DocumentListContext& DocumentListModel::context() const
{
    if (!customers_.built()) customers_.Build(system_);
    return context_;
}

void DocumentListModel::RefreshDates()
{
    context_.historyStart = HistoryStartDate(system_);
    context_.today = JulToday();
}

QVariant DocumentListModel::data(const QModelIndex& index, int role) const
{
    const void* record = recordAt(index.row());
    if (!record || index.column() < 0 || index.column() >= spec_.columnCount()) return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return spec_.text(context(), record, column);
    case Qt::TextAlignmentRole:
        return int((spec_.rightAligned(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::ForegroundRole: {
        const QColor colour = spec_.textColour(context(), record, column);
        return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
    }
    case Qt::DecorationRole:
        if (column == 0 && !spec_.information(record).isEmpty() && !noteIcon_.isNull()) return noteIcon_;
        return {};
    case Qt::ToolTipRole:
        if (column == 0) {
            const QString note = FromWin1252(spec_.information(record));
            return note.isEmpty() ? QVariant() : QVariant(note);
        }
        return {};
    default:
        return {};
    }
}

QVariant DocumentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < spec_.columnCount())
        return spec_.header(section);
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void DocumentListModel::rebuildIndex()
{
    rowOf_.clear();
    rowOf_.reserve(qsizetype(rows_.size()));
    for (size_t i = 0; i < rows_.size(); ++i)
        rowOf_.insert(rows_[i], int(i));
}

void DocumentListModel::Reload()
{
    beginResetModel();
    customers_.Invalidate();
    const int n = spec_.count(system_);
    rows_.clear();
    rows_.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        rows_.push_back(spec_.at(system_, i));
    rebuildIndex();
    endResetModel();
}

void DocumentListModel::CustomersChanged()
{
    customers_.Invalidate();
    if (!rows_.empty()) emit dataChanged(index(0, 1), index(int(rows_.size()) - 1, 2));
}

void DocumentListModel::HandleChange(quint8 kind, const void* record)
{
    switch (kind) {
    case ckAdded:
        if (!record || rowOf_.contains(record)) return;
        beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size()));
        rows_.push_back(const_cast<void*>(record));
        rowOf_.insert(record, int(rows_.size()) - 1);
        endInsertRows();
        return;
    case ckChanged: {
        const int row = rowOf(record);
        if (row < 0) {
            // A document the list has not seen yet (added without its own
            // message): take the collection as it is now.
            Reload();
            return;
        }
        emit dataChanged(index(row, 0), index(row, spec_.columnCount() - 1));
        return;
    }
    case ckDeleted: {
        const int row = rowOf(record);
        if (row < 0) return;
        beginRemoveRows(QModelIndex(), row, row);
        rows_.erase(rows_.begin() + row);
        rowOf_.remove(record);
        for (size_t i = size_t(row); i < rows_.size(); ++i)
            rowOf_[rows_[i]] = int(i);
        endRemoveRows();
        return;
    }
    default:
        RefreshDates();
        Reload();
        return;
    }
}

// ---------------------------------------------------------------------------

DocumentListProxy::DocumentListProxy(DocumentListModel* model, QObject* parent)
    : QSortFilterProxyModel(parent), model_(model)
{
    setDynamicSortFilter(true);
    setSourceModel(model);
}

void DocumentListProxy::SetFilterIndex(int index)
{
    filter_ = index;
    model_->RefreshDates();
    invalidateFilter();
}

void* DocumentListProxy::recordAt(int proxyRow) const
{
    if (proxyRow < 0 || proxyRow >= rowCount()) return nullptr;
    return model_->recordAt(mapToSource(index(proxyRow, 0)).row());
}

int DocumentListProxy::proxyRowOf(const void* record) const
{
    const int row = model_->rowOf(record);
    if (row < 0) return -1;
    return mapFromSource(model_->index(row, 0)).row();
}

bool DocumentListProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    const void* record = model_->recordAt(sourceRow);
    return record && model_->spec().passes(record, filter_, model_->context().historyStart);
}

bool DocumentListProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const void* a = model_->recordAt(left.row());
    const void* b = model_->recordAt(right.row());
    if (!a || !b) return !a && b;
    return model_->spec().compare(model_->context(), a, b, left.column()) < 0;
}

} // namespace qm
