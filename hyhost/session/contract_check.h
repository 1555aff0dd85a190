// contract_check.h - what the plug-in must have given back when a call or a
// render is over: every frame it got released, every block it was given
// freed (but those it held before), and nothing released or freed that it
// never got. Every command asks the same check.
#ifndef HYHOST_CONTRACT_CHECK_H
#define HYHOST_CONTRACT_CHECK_H

#include <map>
#include <string>
#include <vector>

#include "host_session.h"

class ContractCheck {
public:
    // Notes the blocks the plug-in holds now, which it may keep.
    explicit ContractCheck(const HostSession& session);

    // What the plug-in broke since then, one sentence each ("after" names
    // the work, as "the render"); empty when it kept the contract. With
    // listBlocks every block left behind gets a line of its own.
    std::vector<std::string> Breaches(const std::string& after, bool listBlocks) const;

private:
    const HostSession& session_;
    std::map<Ptr, Size> before_;
};

#endif
