#pragma once

namespace core {

// The kind of a message shown to the user: engines return it with their text, the message
// helpers (common/widgets/Messages.h) pick the box's caption and icon from it.
enum class MessageKind { Error, Warning, Information, Question };

} // namespace core
