// The host a file, a bar set or a program belongs to.
#pragma once

namespace office {

enum class Host { Word, Excel };

}  // namespace office
