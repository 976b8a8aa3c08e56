# The two 499-day games the harness's benchmarks play, sourced by them. One only closes each day
# with F2, as a player who watches would. In the other, day one buys two shares of the first
# company and one of the second and day two sells them again, so that every day commits orders
# and redraws its cells, never bankrupt.
# shellcheck shell=bash
# shellcheck disable=SC2034  # the variables are the sourcing script's
closing_keys="Space F2*499 Space"
trading_keys="Space"
for _ in $(seq 249); do
  trading_keys+=" Esc 2 Enter Tab Esc 1 Enter F2 Down Esc 2 Enter Tab Down Esc 1 Enter F2"
done
trading_keys+=" F2 Space"
