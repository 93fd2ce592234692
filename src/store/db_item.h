#pragma once

#include <QString>
#include <QtGlobal>

namespace qm {

// A data object that carries derived data built on demand (a customer's ledger
// view). Screens call Invalidate after a change that makes the derived data
// stale and EnsureLoaded before they show it.
class TDBItem
{
  public:
    TDBItem() = default;
    virtual ~TDBItem() = default;
    TDBItem(const TDBItem&) = delete;
    TDBItem& operator=(const TDBItem&) = delete;

    // Builds the derived data; the base only marks it built.
    virtual void Load() { loaded_ = true; }
    virtual quint8 RecordType() const = 0;
    virtual qint32 LRN() const = 0;
    virtual QString Name() const = 0;
    virtual QString Code() const = 0;
    virtual QString ColumnText(int column) const { return QString(); }
    virtual QString InfoText() const { return QString(); }

    bool Loaded() const { return loaded_; }
    void Invalidate() { loaded_ = false; }
    void SetLoaded(bool loaded) { loaded_ = loaded; }
    void EnsureLoaded()
    {
        if (!loaded_) Load();
    }

  private:
    bool loaded_ = false;
};

} // namespace qm
