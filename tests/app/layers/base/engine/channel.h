/*
 * Declares channelCalls(), whose body is compiled separately and linked in.
 */
#pragma once

int channelCalls();
