// Tree menu of the static pages. An entry with a sub-list calls fnTree with its
// id and opens or closes that list; a click inside a sub-list calls fnTree()
// first, so the entries around it stay as they are.
var mnInner = false;

function fnTree(id) {
  if (id === undefined) {
    mnInner = true;
    return;
  }
  if (mnInner) {
    mnInner = false;
    return;
  }
  var li = document.getElementById('L' + id);
  var ul = document.getElementById('U' + id);
  if (!li || !ul) {
    return;
  }
  var open = li.className === 'exp';
  li.className = open ? 'clp' : 'exp';
  ul.className = open ? 'clp' : 'exp';
  ul.style.display = open ? 'none' : 'block';
}
