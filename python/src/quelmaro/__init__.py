"""quelmaro: correspondence analysis of tables of any size (quelmaro.CA) and
multiple correspondence analysis of questionnaires (quelmaro.MCA), in
scikit-learn's estimator convention, on pandas, NumPy and SciPy sparse data,
over the quelmaro library's double-precision sparse engine; the command's
JSON (``to_json()``), factor maps (``quelmaro.plot.map``) and table readers
(``quelmaro.read_table``)."""
from . import plot
from ._frames import QuelmaroWarning
from ._read import read_table
from ._tables import TableRead
from .ca import CA
from .mca import MCA

__all__ = ["CA", "MCA", "QuelmaroWarning", "TableRead", "plot", "read_table"]
__version__ = "1.0.0"
