// The check the record fuzz targets share: an input either decodes or fails with
// PlazaDecodeError, and decoding it again gives the same record where it has equality.
#pragma once

#include "records/decode.h"

#include <cstdlib>
#include <optional>

template <class T> void decodeTwice(const QByteArray& bytes) {
    std::optional<T> first;
    try {
        first = plaza::decode::fromBytes<T>(bytes);
    } catch (const PlazaDecodeError&) {
        return;
    }
    const T second = plaza::decode::fromBytes<T>(bytes);
    if constexpr (requires { *first == second; }) {
        if (!(*first == second)) std::abort();
    }
}
