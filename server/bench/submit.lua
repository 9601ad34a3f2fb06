-- wrk script: every request is a new player's submission, so each one is a real write.
-- Players are named b<thread>_<counter>; scores cycle so that ranks vary.
local counter = 0
local threadId = 0
local nextId = 0

function setup(thread)
  nextId = nextId + 1
  thread:set("threadId", nextId)
end

function init(args)
  threadId = wrk.thread:get("threadId") or 0
end

function request()
  counter = counter + 1
  local path = "/score/TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode=BasketBall_classic" ..
    "&Name=b" .. threadId .. "_" .. counter .. "&Country=Peru&Score=" .. (counter % 100000 + 1) ..
    "&junk=" .. counter
  return wrk.format("GET", path)
end
