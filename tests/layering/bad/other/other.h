/*
 * Declares otherValue, with no includes beyond the include guard.
 */
#pragma once

int otherValue();
