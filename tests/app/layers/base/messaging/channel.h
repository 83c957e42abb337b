/*
 * Declares the function that the controller and tunnel headers call inline.
 */
#pragma once

int channelCalls();
