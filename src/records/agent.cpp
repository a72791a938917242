/*
 * Expands PLAZA_DECODERS for the six record types that the header lists in PLAZA_EXTERN_DECODERS.
 */
#include "records/agent.h"

PLAZA_DECODERS(PlazaAgentRequest, PlazaAgentConversation, PlazaBlockedAgentRequest, PlazaBlockedAgentRequests, PlazaAgentAccepted, PlazaAgentResumed)
