#pragma once

#include <QString>

#include <concepts>
#include <functional>
#include <memory>

namespace Tessary::Rowsmith {

enum class SyncStage : qint32 { Reading = 0, Changing = 1 };

// One progress step of a synchronisation: the table about to be read or changed.
struct SyncProgress {
    SyncStage Stage = SyncStage::Reading;
    QString Table{};
    qint32 Index = 0; // from 0
    qint32 Total = 0;

    // "Reading" or the given word, then " <table> (<index + 1> of <total>)".
    QString Describe(const QString& word) const;

    friend bool operator==(const SyncProgress&, const SyncProgress&) = default;
    QString ToString() const;
};

// The progress callback of a synchronisation, waited for before the next step. Copies share one
// callable, and two callbacks are equal only when they are copies of one another.
class SyncProgressCallback {
public:
    SyncProgressCallback() = default;
    template <class F>
        requires(!std::same_as<std::remove_cvref_t<F>, SyncProgressCallback> && std::invocable<F&, const SyncProgress&>)
    SyncProgressCallback(F callable)
        : m_callable(std::make_shared<const std::function<void(const SyncProgress&)>>(std::move(callable)))
    {
    }

    explicit operator bool() const noexcept { return m_callable && *m_callable; }
    void operator()(const SyncProgress& progress) const { (*m_callable)(progress); }

    friend bool operator==(const SyncProgressCallback& a, const SyncProgressCallback& b) noexcept
    {
        return a.m_callable == b.m_callable;
    }

private:
    std::shared_ptr<const std::function<void(const SyncProgress&)>> m_callable;
};

} // namespace Tessary::Rowsmith
