// The format-preserving JSON document: model, reader and writer.
#pragma once

#include "json/json_reader.h"
#include "json/json_value.h"
#include "json/json_writer.h"
