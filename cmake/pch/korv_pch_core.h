// Precompiled for common/, db/, the tools and the benchmarks: QtCore only.
#include <QtCore/QtCore>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>
