// Everything the common utilities offer.
#pragma once

#include "activity_log.h"
#include "binary_file.h"
#include "bounded_string.h"
#include "config.h"
#include "console_text.h"
#include "files.h"
#include "io_error.h"
#include "text.h"
#include "text_file.h"
