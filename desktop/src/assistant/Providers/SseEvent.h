#pragma once

#include <QString>

#include <optional>

namespace Tessary::Assistant::Providers {

// One server-sent event.
struct SseEvent {
    // The value of the event's last "event:" line, trimmed; none without such a line.
    std::optional<QString> Name{};
    // The event's data lines in order, joined by "\n".
    QString Data{};

    friend bool operator==(const SseEvent&, const SseEvent&) = default;
    QString ToString() const;
};

} // namespace Tessary::Assistant::Providers
