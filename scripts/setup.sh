# Sourced by the build scripts: installs the packages the build needs when any
# is missing. The one list of them is here.
planimond_packages=(cmake g++ make googletest libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev qt6-svg-dev fonts-dejavu-core fonts-liberation2 xvfb xauth xdotool poppler-utils)
planimond_missing=()
for p in "${planimond_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || planimond_missing+=("$p")
done
if [ ${#planimond_missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q </dev/null
  apt-get install -y -q "${planimond_missing[@]}" </dev/null
fi
unset planimond_packages planimond_missing
